// Reverse geocoding against a Nominatim service with libsoup 3 on the main context: one GET,
// the body read in chunks up to a bound, then mapped to a placemark.
#include <cmath>
#include <memory>
#include <string>

#include <libsoup/soup.h>

#include "platform/bundle_info.h"
#include "platform/geocoder.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/nominatim_reply.h"
#include "platform/run_loop.h"
#include "platform/settings.h"

namespace {

constexpr const char* kPublicNominatim = "https://nominatim.openstreetmap.org";
// Each read asks for at most this many bytes; the size bound is checked only after a chunk is
// appended, so the buffer can pass kMaxNominatimReplyBytes by up to one chunk before the lookup
// fails.
constexpr gsize kReadChunk = 64 * 1024;

// The base address comes from the location section's geocoder setting, else the public service;
// nominatimReverseURL builds the request from it.
std::string geocoderBase() { return platformSetting("location", "geocoder").value_or(kPublicNominatim); }

// A bundle named Maps with CFBundleVersion 2 gives "Maps/2 location-helper", one with no version
// gives "Maps location-helper", and an empty name becomes Orvane.
std::string userAgent() {
  const BundleInfo& info = mainBundleInfo();
  const std::string product = info.name().empty() ? "Orvane" : info.name();
  const std::string version = info.stringValue("CFBundleVersion");
  return product + (version.empty() ? "" : "/" + version) + " location-helper";
}

// One lookup in flight. It owns itself from the request until its end; a cancelled lookup
// ends without calling its completion.
struct Lookup {
  GObjectPtr<SoupSession> session;
  GObjectPtr<SoupMessage> message;
  GObjectPtr<GCancellable> cancellable;
  // The response stream, kept here from onSent so that it outlives each asynchronous read.
  GObjectPtr<GInputStream> body;
  // Every chunk read so far, parsed as a whole once the stream ends.
  std::string received;
  GeocodeCompletion completion;
};

// Takes ownership of the lookup, so it is deleted on every path out, and hands the completion
// either placemarks or an error, never both.
void finish(Lookup* raw, std::variant<std::vector<Placemark>, GeocodingError> outcome) {
  std::unique_ptr<Lookup> lookup(raw);
  // The geocoder's destructor cancels the shared cancellable, so a lookup still running after it
  // is freed without its completion.
  if (g_cancellable_is_cancelled(lookup->cancellable.get())) return;
  if (auto* placemarks = std::get_if<std::vector<Placemark>>(&outcome)) {
    lookup->completion(std::move(*placemarks), std::nullopt);
  } else {
    lookup->completion(std::nullopt, std::get<GeocodingError>(std::move(outcome)));
  }
}

void fail(Lookup* lookup, std::string message) { finish(lookup, GeocodingError{std::move(message)}); }

void readMore(Lookup* lookup);

void onRead(GObject* stream, GAsyncResult* result, gpointer data) {
  auto* lookup = static_cast<Lookup*>(data);
  GError* rawError = nullptr;
  const std::unique_ptr<GBytes, decltype(&g_bytes_unref)> chunk(
      g_input_stream_read_bytes_finish(G_INPUT_STREAM(stream), result, &rawError), g_bytes_unref);
  const GErrorPtr error(rawError);
  // A null chunk means a read error or a cancellation; fail still frees the lookup, and finish
  // then skips the completion if the lookup was cancelled.
  if (!chunk) return fail(lookup, error ? error->message : "The geocoder's reply could not be read.");
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(chunk.get(), &size));
  // g_bytes_get_data may give null for an empty chunk, so an empty string is appended with size
  // zero.
  lookup->received.append(bytes == nullptr ? "" : bytes, size);
  // A zero-byte read is the end of the stream, and the whole reply is parsed at once.
  if (size == 0) return finish(lookup, placemarksFromNominatimReply(lookup->received));
  if (lookup->received.size() > kMaxNominatimReplyBytes) return fail(lookup, "The geocoder's reply is too large.");
  readMore(lookup);
}

void readMore(Lookup* lookup) {
  g_input_stream_read_bytes_async(lookup->body.get(), kReadChunk, G_PRIORITY_DEFAULT, lookup->cancellable.get(),
                                  onRead, lookup);
}

void onSent(GObject* session, GAsyncResult* result, gpointer data) {
  auto* lookup = static_cast<Lookup*>(data);
  GError* rawError = nullptr;
  lookup->body.reset(soup_session_send_finish(SOUP_SESSION(session), result, &rawError));
  const GErrorPtr error(rawError);
  // A null stream covers both a network failure and a cancellation; the error's text is used when
  // there is one.
  if (!lookup->body) return fail(lookup, error ? error->message : "The geocoder could not be reached.");
  const guint status = soup_message_get_status(lookup->message.get());
  if (status != SOUP_STATUS_OK) {
    return fail(lookup, "The geocoder answered with HTTP status " + std::to_string(status) + ".");
  }
  // A declared length over the bound fails before any read; a reply without one still meets the
  // running check in onRead.
  const goffset length = soup_message_headers_get_content_length(soup_message_get_response_headers(lookup->message.get()));
  if (length > static_cast<goffset>(kMaxNominatimReplyBytes)) return fail(lookup, "The geocoder's reply is too large.");
  readMore(lookup);
}

class NominatimGeocoder final : public Geocoder {
 public:
  ~NominatimGeocoder() override { g_cancellable_cancel(cancellable_.get()); }

  void reverseGeocodeLocation(const Location& location, GeocodeCompletion completion) override {
    auto lookup = std::make_unique<Lookup>();
    lookup->cancellable = addRef(cancellable_.get());
    lookup->completion = std::move(completion);
    if (!std::isfinite(location.latitude) || !std::isfinite(location.longitude)) {
      return failLater(std::move(lookup), "The location has no valid coordinates.");
    }
    const std::string base = geocoderBase();
    const std::string url = nominatimReverseURL(base, location.latitude, location.longitude);
    lookup->message.reset(soup_message_new(SOUP_METHOD_GET, url.c_str()));
    if (!lookup->message) return failLater(std::move(lookup), "The geocoder address is not a valid URL: " + base);
    soup_message_headers_replace(soup_message_get_request_headers(lookup->message.get()), "Accept",
                                 "application/json");
    lookup->session.reset(soup_session_new_with_options("user-agent", userAgent().c_str(), "accept-language-auto",
                                                         TRUE, nullptr));
    // From here the lookup owns itself: the pointer travels as callback data, and finish deletes
    // it.
    Lookup* inFlight = lookup.release();
    soup_session_send_async(inFlight->session.get(), inFlight->message.get(), G_PRIORITY_DEFAULT,
                            inFlight->cancellable.get(), onSent, inFlight);
  }

 private:
  // The completion never runs inside the call that starts the lookup.
  static void failLater(std::unique_ptr<Lookup> lookup, std::string message) {
    // fail runs during a later main-loop slice and deletes the released lookup.
    postToMain([raw = lookup.release(), message = std::move(message)] { fail(raw, message); });
  }

  // Shared with every lookup through addRef, so cancelling it here reaches each pending one.
  GObjectPtr<GCancellable> cancellable_{g_cancellable_new()};
};

}  // namespace

std::unique_ptr<Geocoder> makeGeocoder() { return std::make_unique<NominatimGeocoder>(); }

void prepareGeocoding() {
  // On the main thread, during the wait for the fix: a thread still loading modules when a short
  // run exits would race the process's own teardown.
  postToMain([https = g_str_has_prefix(geocoderBase().c_str(), "https:") != FALSE] {
    // Called only so that the proxy resolver is loaded now; the returned reference is not kept.
    g_proxy_resolver_get_default();
    if (https) {
      // Fetched only so that the TLS back end and its database are loaded for an https base; the
      // reference is dropped at the end of the block.
      const GObjectPtr<GTlsDatabase> database(g_tls_backend_get_default_database(g_tls_backend_get_default()));
    }
  });
}
