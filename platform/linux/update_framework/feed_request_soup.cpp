// One feed request with libsoup: redirects checked hop by hop, the body read up to its bound.
#include "platform/linux/update_framework/feed_request_soup.h"

#include "platform/linux/support/body_read_soup.h"
#include "platform/linux/support/glib_handles.h"
#include "update_framework/release_feed.h"
#include "update_framework/url_policy.h"

using namespace orvane::linux_support;
using namespace orvane::update_framework;

namespace orvane::linux_update_framework {

namespace {

// The state of one request, held by raw pointer from requestFeed until finish deletes it; each
// callback gets it as user data, so every path must end in exactly one finish.
struct Fetch {
  GObjectPtr<SoupSession> session;
  GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  GObjectPtr<SoupMessage> message;
  // Incremented before each hop is followed, so the hop that would go past kMaxRedirects fails
  // instead.
  int redirects = 0;
  // Reset in finish before the Fetch is deleted, since its callback holds the raw pointer.
  AttachedSourcePtr deadline;
  // Set by onDeadline, so the error of the cancelled send or read reads as the deadline passing,
  // not as an unreachable server.
  bool timedOut = false;
  std::function<void(FetchResult)> done;
};

// Closing a body before its end drops the connection instead of reading the rest; the close
// runs on its own and keeps the stream until it is done.
void discard(GObjectPtr<GInputStream> stream) {
  g_input_stream_close_async(stream.get(), G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
}

// done is moved out before the delete and called last, so it may start a new fetch without
// touching freed state.
void finish(Fetch* fetch, FetchResult result) {
  fetch->deadline.reset();
  const auto done = std::move(fetch->done);
  delete fetch;
  done(std::move(result));
}

CheckFailed failureFrom(const Fetch* fetch, const std::string& message) {
  if (fetch->timedOut) return deadlinePassed();
  return serverUnreachable(message);
}

// Declared ahead because sendRequest reaches followRedirect through onSent, and followRedirect
// calls sendRequest.
void sendRequest(Fetch* fetch, const std::string& url);

// Redirects are followed here rather than by libsoup, so that every hop passes the same rule
// as the feed's own address before anything is sent there.
void followRedirect(Fetch* fetch) {
  const char* location =
      soup_message_headers_get_one(soup_message_get_response_headers(fetch->message.get()), "Location");
  if (location == nullptr) return finish(fetch, redirectedNowhere());
  if (++fetch->redirects > kMaxRedirects) {
    return finish(fetch, redirectedTooOften());
  }
  const UriPtr target(g_uri_parse_relative(soup_message_get_uri(fetch->message.get()), location,
                                           static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr));
  const GCharPtr targetText(target ? g_uri_to_string(target.get()) : nullptr);
  // An unparsable target, or one the URL policy refuses, ends the fetch before anything is sent
  // there.
  if (!targetText || !isAllowedFeedUrl(targetText.get())) {
    return finish(fetch, redirectRefused());
  }
  sendRequest(fetch, targetText.get());
}

void onSent(GObject* source, GAsyncResult* result, gpointer data) {
  auto* fetch = static_cast<Fetch*>(data);
  GError* raw = nullptr;
  GObjectPtr<GInputStream> stream(soup_session_send_finish(SOUP_SESSION(source), result, &raw));
  const GErrorPtr error(raw);
  if (!stream) return finish(fetch, failureFrom(fetch, error->message));
  const guint status = soup_message_get_status(fetch->message.get());
  if (SOUP_STATUS_IS_REDIRECTION(status)) {
    discard(std::move(stream));  // the redirect's own body is not wanted
    return followRedirect(fetch);
  }
  if (status != SOUP_STATUS_OK) {
    discard(std::move(stream));
    return finish(fetch, serverAnswered(static_cast<int>(status), soup_status_get_phrase(status)));
  }
  // A declared length over the bound fails without reading; the read below is bounded as well.
  if (declaresBodyOver(fetch->message.get(), kMaxFeedBytes)) {
    discard(std::move(stream));
    return finish(fetch, feedTooLarge());
  }
  // Sharing the cancellable lets the deadline stop a slow body read too.
  readBodyBounded(std::move(stream), fetch->cancellable.get(), kMaxFeedBytes, [fetch](BodyReadResult read) {
    if (auto* feed = std::get_if<std::string>(&read)) return finish(fetch, std::move(*feed));
    if (std::holds_alternative<BodyTooLarge>(read)) return finish(fetch, feedTooLarge());
    finish(fetch, failureFrom(fetch, std::get<BodyReadFailed>(read).message));
  });
}

void sendRequest(Fetch* fetch, const std::string& url) {
  fetch->message.reset(soup_message_new("GET", url.c_str()));
  if (!fetch->message) return finish(fetch, invalidFeedAddress());
  // libsoup must not follow redirects itself, so each 3xx reaches onSent and the policy check.
  soup_message_add_flags(fetch->message.get(), SOUP_MESSAGE_NO_REDIRECT);
  soup_message_headers_replace(soup_message_get_request_headers(fetch->message.get()), "Accept", kFeedMediaTypes);
  soup_session_send_async(fetch->session.get(), fetch->message.get(), G_PRIORITY_DEFAULT, fetch->cancellable.get(),
                          onSent, fetch);
}

// Only cancels; the pending send or read then fails and its callback calls finish, so the Fetch is
// not deleted here.
gboolean onDeadline(gpointer data) {
  auto* fetch = static_cast<Fetch*>(data);
  fetch->timedOut = true;
  g_cancellable_cancel(fetch->cancellable.get());
  return G_SOURCE_REMOVE;
}

}  // namespace

void requestFeed(SoupSession* session, const std::string& url, std::function<void(FetchResult)> done) {
  auto* fetch = new Fetch;
  fetch->session = addRef(session);
  fetch->done = std::move(done);
  // Set once for the whole fetch, so all redirect hops share one deadline.
  fetch->deadline.reset(g_timeout_source_new_seconds(static_cast<guint>(kFetchDeadline.count())));
  g_source_set_callback(fetch->deadline.get(), onDeadline, fetch, nullptr);
  // Attached to the thread-default context, where GIO completes the send, so the timer and the
  // callbacks run on one thread, one at a time.
  g_source_attach(fetch->deadline.get(), g_main_context_get_thread_default());
  sendRequest(fetch, url);
}

}  // namespace orvane::linux_update_framework
