// The feed fetcher on Linux: libsoup on a thread and main context of its own.
#include "platform/linux/update_framework/feed_fetcher_soup.h"

#include "platform/linux/support/glib_handles.h"
#include "platform/linux/support/main_context_post.h"
#include "platform/linux/update_framework/feed_request_soup.h"
#include "update_framework/url_policy.h"

using namespace orvane::linux_support;
using namespace orvane::update_framework;

namespace orvane::linux_update_framework {

// thread_ is declared last, so it is initialized last: run starts at once and reads feedUrl_,
// userAgent_, context_ and loop_, which must already hold their values.
SoupFeedFetcher::SoupFeedFetcher(const UpdateSettings& settings)
    : feedUrl_(settings.feedUrl),
      userAgent_(feedUserAgent(settings.appName, settings.currentVersion)),
      context_(g_main_context_new()),
      loop_(g_main_loop_new(context_.get(), FALSE)),
      thread_(g_thread_new("orvane-update", run, this)) {}

// Quitting lets g_main_loop_run return, so run releases the session on its own thread before the
// join returns.
SoupFeedFetcher::~SoupFeedFetcher() {
  g_main_loop_quit(loop_.get());
  g_thread_join(thread_);
}

gpointer SoupFeedFetcher::run(gpointer data) {
  auto* self = static_cast<SoupFeedFetcher*>(data);
  // Made thread-default so that the session's asynchronous sends and requestFeed's deadline
  // complete on this context and loop.
  g_main_context_push_thread_default(self->context_.get());
  GObjectPtr<SoupSession> session(soup_session_new_with_options("user-agent", self->userAgent_.c_str(), "timeout",
                                                                static_cast<guint>(kNetworkTimeout.count()), nullptr));
  // A feed on this machine is reached directly, whatever proxy the desktop names.
  if (isLoopbackUrl(self->feedUrl_)) soup_session_set_proxy_resolver(session.get(), nullptr);
  self->session_ = session.get();
  // Posted work runs only inside this loop, where session_ is set.
  g_main_loop_run(self->loop_.get());
  self->session_ = nullptr;
  session.reset();
  g_main_context_pop_thread_default(self->context_.get());
  return nullptr;
}

// session_ is read when the work runs on the thread, not here, since only run sets it.
void SoupFeedFetcher::fetch(std::function<void(FetchResult)> done) {
  postToContext(context_.get(),
                [this, done = std::move(done)]() mutable { requestFeed(session_, feedUrl_, std::move(done)); });
}

}  // namespace orvane::linux_update_framework
