#include "platform/linux/update_framework/feed_check_thread.h"

#include <memory>

#include "platform/linux/update_framework/feed_fetch_soup.h"
#include "platform/linux/update_framework/glib_handles.h"
#include "platform/linux/update_framework/overloaded.h"
#include "platform/linux/update_framework/url_policy.h"

namespace {

constexpr guint kNetworkTimeoutSeconds = 30;

using Done = std::function<void(CheckOutcome)>;

// Queues `work` on `context`; it runs once there, and is released there.
void runOn(GMainContext* context, std::function<void()> work) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, context);
  g_source_unref(source);
}

}  // namespace

FeedCheckThread::FeedCheckThread(const UpdateSettings& settings)
    : feedUrl_(settings.feedUrl),
      currentVersion_(settings.currentVersion),
      userAgent_(settings.appName + "/" + settings.currentVersion + " update check"),
      context_(g_main_context_new()),
      loop_(g_main_loop_new(context_, FALSE)),
      thread_(g_thread_new("orvane-update", run, this)) {}

FeedCheckThread::~FeedCheckThread() {
  g_main_loop_quit(loop_);
  g_thread_join(thread_);
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

gpointer FeedCheckThread::run(gpointer data) {
  auto* self = static_cast<FeedCheckThread*>(data);
  g_main_context_push_thread_default(self->context_);
  GObjectPtr<SoupSession> session(soup_session_new_with_options(
      "user-agent", self->userAgent_.c_str(), "timeout", kNetworkTimeoutSeconds, nullptr));
  // A feed on this machine is reached directly, whatever proxy the desktop names.
  if (isLoopbackUrl(self->feedUrl_)) soup_session_set_proxy_resolver(session.get(), nullptr);
  self->session_ = session.get();
  g_main_loop_run(self->loop_);
  self->session_ = nullptr;
  session.reset();
  g_main_context_pop_thread_default(self->context_);
  return nullptr;
}

void FeedCheckThread::check(Done done) {
  // `done` goes to the thread and back, and is released on the default context with the rest
  // of what the host's thread owns.
  runOn(context_, [this, done = std::move(done)]() mutable {
    fetchFeed(session_, feedUrl_, [this, done = std::move(done)](FetchResult fetched) mutable {
      CheckOutcome outcome = std::visit(
          Overloaded{
              [&](const std::string& feed) { return evaluateFeed(feed, currentVersion_); },
              [](const CheckFailed& failure) -> CheckOutcome { return failure; },
          },
          fetched);
      runOn(nullptr, [done = std::move(done), outcome = std::move(outcome)]() mutable {
        done(std::move(outcome));
      });
    });
  });
}
