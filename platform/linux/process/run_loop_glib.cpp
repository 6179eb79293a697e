// The main thread's run loop on Linux: GLib's default main context.
//
// D-Bus replies, HTTP completions and posted closures are thus all delivered inside the programs'
// own waiting slices.
#include "platform/run_loop.h"

#include <algorithm>
#include <cmath>

#include <glib.h>

#include "platform/linux/support/glib_handles.h"
#include "platform/linux/support/main_context_post.h"

using namespace orvane::linux_support;

namespace orvane::linux_process {

namespace {

gboolean stopTimer(gpointer) { return G_SOURCE_REMOVE; }

}  // namespace

}  // namespace orvane::linux_process

using namespace orvane::linux_process;

namespace orvane {

// Defined where platform/run_loop.h declares them.
void runLoopRunOnce(WallClock::time_point limit) {
  GMainContext* context = g_main_context_default();
  const auto left = std::chrono::duration<double, std::milli>(limit - WallClock::now()).count();
  if (left <= 0) {
    g_main_context_iteration(context, FALSE);
    return;
  }
  // A timer at the limit bounds the blocking iteration; its firing counts as the handled source.
  // Rounded up, so the iteration never ends before the limit; clamped to what a timer can hold.
  const double milliseconds = std::min(std::ceil(left), static_cast<double>(G_MAXUINT));
  const AttachedSourcePtr timer(g_timeout_source_new(static_cast<guint>(milliseconds)));
  g_source_set_callback(timer.get(), stopTimer, nullptr, nullptr);
  g_source_attach(timer.get(), context);
  g_main_context_iteration(context, TRUE);
}

void runLoopRunUntil(WallClock::time_point limit) {
  while (WallClock::now() < limit) runLoopRunOnce(limit);
  // One more pass, which does not wait: what fell due while this thread was held up past the
  // limit still belongs to this run.
  runLoopRunOnce(limit);
}

void postToMain(std::function<void()> work) { postToContext(g_main_context_default(), std::move(work)); }

}  // namespace orvane
