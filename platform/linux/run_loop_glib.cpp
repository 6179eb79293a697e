// The main thread's loop is GLib's default main context, so D-Bus replies, HTTP completions and
// posted closures are all delivered inside the programs' own waiting slices.
#include "platform/run_loop.h"

#include <algorithm>
#include <cmath>

#include <glib.h>

namespace {

gboolean stopTimer(gpointer) { return G_SOURCE_REMOVE; }

gboolean runPosted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void deletePosted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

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
  GSource* timer = g_timeout_source_new(static_cast<guint>(milliseconds));
  g_source_set_callback(timer, stopTimer, nullptr, nullptr);
  g_source_attach(timer, context);
  g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
}

void runLoopRunUntil(WallClock::time_point limit) {
  while (WallClock::now() < limit) runLoopRunOnce(limit);
}

void postToMain(std::function<void()> work) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, runPosted, new std::function<void()>(std::move(work)), deletePosted);
  g_source_attach(source, g_main_context_default());  // attaching wakes the context
  g_source_unref(source);
}
