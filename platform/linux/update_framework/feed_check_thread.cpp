#include "platform/linux/update_framework/feed_check_thread.h"

#include <memory>

#include "platform/linux/update_framework/feed_fetch_soup.h"
#include "platform/linux/support/glib_handles.h"
#include "platform/linux/support/main_context_post.h"
#include "platform/linux/update_framework/overloaded.h"
#include "platform/linux/update_framework/url_policy.h"

namespace {

constexpr guint kNetworkTimeoutSeconds = 30;

using Done = std::function<void(CheckOutcome)>;

}  // namespace

FeedCheckThread::FeedCheckThread(const UpdateSettings& settings)
    : feedUrl_(settings.feedUrl),
      currentVersion_(settings.currentVersion),
      userAgent_(settings.appName + "/" + settings.currentVersion + " update check"),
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
  GObjectPtr<SoupSession> session(soup_session_new_with_options(
      "user-agent", self->userAgent_.c_str(), "timeout", kNetworkTimeoutSeconds, nullptr));
  // A feed on this machine is reached directly, whatever proxy the desktop names.
  if (isLoopbackUrl(self->feedUrl_)) soup_session_set_proxy_resolver(session.get(), nullptr);
  self->session_ = session.get();
  g_main_loop_run(self->loop_.get());
  self->session_ = nullptr;
  session.reset();
  g_main_context_pop_thread_default(self->context_.get());
  return nullptr;
}

void FeedCheckThread::check(Done done) {
  // `done` goes to the thread and back, and is released on the default context with the rest
  // of what the host's thread owns.
  postToContext(context_.get(), [this, done = std::move(done)]() mutable {
    fetchFeed(session_, feedUrl_, [this, done = std::move(done)](FetchResult fetched) mutable {
      CheckOutcome outcome = std::visit(
          Overloaded{
              [&](const std::string& feed) { return evaluateFeed(feed, currentVersion_); },
              [](const CheckFailed& failure) -> CheckOutcome { return failure; },
          },
          fetched);
      postToContext(nullptr, [done = std::move(done), outcome = std::move(outcome)]() mutable {
        done(std::move(outcome));
      });
    });
  });
}
