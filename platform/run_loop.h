#pragma once

#include <functional>

#include "platform/deadline.h"

namespace orvane {

// The main thread's event loop. Everything the programs own is touched on the main thread;
// work from other threads reaches it through postToMain.

/// Runs the main loop until one event source has been handled or `limit` has passed.
void runLoopRunOnce(Deadline limit);

/// Runs the main loop until `limit` has passed; everything that fell due by then has been
/// handled when it returns, also when the thread was held up past the limit.
void runLoopRunUntil(Deadline limit);

/// Queues `work` to run on the main thread during a later run of the loop. Callable from any
/// thread; wakes the loop.
void postToMain(std::function<void()> work);

}  // namespace orvane
