/*
 * Runs a GLib thread with its own main context and loop: the constructor starts it, and the
 * destructor quits the loop and joins. On the thread, run creates the Soup session, makes the
 * context thread-default and runs the loop. fetch posts each request onto that context, so
 * fetchFeed and its done callback run on that thread while session_ is set.
 */
#include "platform/linux/update_framework/feed_check_thread.h"

#include "platform/linux/support/glib_handles.h"
#include "platform/linux/support/main_context_post.h"
#include "platform/linux/update_framework/feed_fetch_soup.h"
#include "update-framework/url_policy.h"

FeedCheckThread::FeedCheckThread(const UpdateSettings& settings)
    : feedUrl_(settings.feedUrl),
      userAgent_(feedUserAgent(settings.appName, settings.currentVersion)),
      context_(g_main_context_new()),
      loop_(g_main_loop_new(context_.get(), FALSE)),
      thread_(g_thread_new("orvane-update", run, this)) {}

FeedCheckThread::~FeedCheckThread() {
  g_main_loop_quit(loop_.get());
  g_thread_join(thread_);
}

gpointer FeedCheckThread::run(gpointer data) {
  auto* self = static_cast<FeedCheckThread*>(data);
  g_main_context_push_thread_default(self->context_.get());
  GObjectPtr<SoupSession> session(soup_session_new_with_options("user-agent", self->userAgent_.c_str(), "timeout",
                                                                static_cast<guint>(kNetworkTimeout.count()), nullptr));
  // A feed on this machine is reached directly, whatever proxy the desktop names.
  if (isLoopbackUrl(self->feedUrl_)) soup_session_set_proxy_resolver(session.get(), nullptr);
  self->session_ = session.get();
  g_main_loop_run(self->loop_.get());
  self->session_ = nullptr;
  session.reset();
  g_main_context_pop_thread_default(self->context_.get());
  return nullptr;
}

void FeedCheckThread::fetch(std::function<void(FetchResult)> done) {
  postToContext(context_.get(),
                [this, done = std::move(done)]() mutable { fetchFeed(session_, feedUrl_, std::move(done)); });
}
