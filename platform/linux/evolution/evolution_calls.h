#pragma once

// Asynchronous calls to evolution-data-server on the main context, each waited for up to a
// deadline. A call that is still running when its waiter gives up finishes later on its own: its
// record lives until its callback, so nothing it touches is gone.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gio/gio.h>

#include "platform/linux/support/glib_handles.h"

namespace orvane::linux_evolution {

using EvolutionClock = std::chrono::steady_clock;

struct AsyncCall {
  bool done = false;
  linux_support::GObjectPtr<GAsyncResult> result;
  linux_support::GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
};
using AsyncCallPtr = std::shared_ptr<AsyncCall>;

/// The callback of every call, and the user data that keeps `call` alive until it runs.
void asyncCallReady(GObject* source, GAsyncResult* result, gpointer data);
gpointer asyncCallData(const AsyncCallPtr& call);

/// Runs the main context until every call of `calls` is done or the deadline has passed; the
/// calls not done by then are cancelled. True when all were done.
template <typename Calls>
bool waitForCalls(const Calls& calls, EvolutionClock::time_point deadline);

/// Runs the main context until `done()` or the deadline; false when the deadline came first.
bool runMainContextUntil(const std::function<bool()>& done, EvolutionClock::time_point deadline);

/// An error's message, or `fallback` without one.
std::string messageOf(const GError* error, const std::string& fallback);

template <typename Calls>
bool waitForCalls(const Calls& calls, EvolutionClock::time_point deadline) {
  const bool all = runMainContextUntil(
      [&calls] {
        for (const AsyncCallPtr& call : calls)
          if (call && !call->done) return false;
        return true;
      },
      deadline);
  if (!all) {
    for (const AsyncCallPtr& call : calls)
      if (call && !call->done) g_cancellable_cancel(call->cancellable.get());
  }
  return all;
}

}  // namespace orvane::linux_evolution
