// Reads an HTTP body with libsoup up to a bound, in chunks on the thread's default context.
#include "platform/linux/support/body_read_soup.h"

namespace orvane::linux_support {

namespace {

constexpr gsize kReadChunk = 64 * 1024;

// One read in progress: allocated by readBodyBounded, passed as user data through each chunk's
// read, and deleted in finish.
struct BodyRead {
  GObjectPtr<GInputStream> body;
  GObjectPtr<GCancellable> cancellable;
  std::size_t maxBytes = 0;
  std::string received;
  std::function<void(BodyReadResult)> done;
};

// Takes ownership and releases the read, with its stream and cancellable references, before done
// runs; done is moved out first because the reset destroys the object holding it.
void finish(BodyRead* raw, BodyReadResult result, bool atEnd) {
  std::unique_ptr<BodyRead> read(raw);
  if (!atEnd) {
    // The close runs on its own and keeps the stream until it is done.
    g_input_stream_close_async(read->body.get(), G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
  }
  const auto done = std::move(read->done);
  read.reset();
  done(std::move(result));
}

void readMore(BodyRead* read);

void onRead(GObject* stream, GAsyncResult* result, gpointer data) {
  auto* read = static_cast<BodyRead*>(data);
  GError* raw = nullptr;
  const GBytesPtr chunk(g_input_stream_read_bytes_finish(G_INPUT_STREAM(stream), result, &raw));
  const GErrorPtr error(raw);
  // A null chunk is a failure or a cancellation; GIO's message is passed on when it gave one.
  if (!chunk) return finish(read, BodyReadFailed{error ? error->message : ""}, false);
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(chunk.get(), &size));
  read->received.append(bytes == nullptr ? "" : bytes, size);
  // The bound is checked after appending and before the end. With maxBytes 100000 and full 64 KiB
  // reads, two chunks give 131072 and BodyTooLarge. A body of exactly 100000 bytes passes and ends
  // on a zero-length read.
  if (read->received.size() > read->maxBytes) return finish(read, BodyTooLarge{}, false);
  if (size == 0) return finish(read, std::move(read->received), true);
  readMore(read);
}

void readMore(BodyRead* read) {
  g_input_stream_read_bytes_async(read->body.get(), kReadChunk, G_PRIORITY_DEFAULT, read->cancellable.get(), onRead,
                                  read);
}

}  // namespace

// Only looks at the declared length; readBodyBounded still enforces the bound on what actually
// arrives.
bool declaresBodyOver(SoupMessage* message, std::size_t maxBytes) {
  const goffset length = soup_message_headers_get_content_length(soup_message_get_response_headers(message));
  return length > static_cast<goffset>(maxBytes);
}

void readBodyBounded(GObjectPtr<GInputStream> body, GCancellable* cancellable, std::size_t maxBytes,
                     std::function<void(BodyReadResult)> done) {
  auto* read = new BodyRead;
  read->body = std::move(body);
  if (cancellable != nullptr) read->cancellable = addRef(cancellable);
  read->maxBytes = maxBytes;
  read->done = std::move(done);
  readMore(read);
}

}  // namespace orvane::linux_support
