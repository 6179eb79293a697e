#pragma once

#include <functional>

#include <glib.h>

namespace orvane::linux_support {

/// Queues `work` on `context` (nullptr: the default main context). It runs once there during a
/// later iteration and is released there; attaching wakes the context. Callable from any thread.
void postToContext(GMainContext* context, std::function<void()> work);

}  // namespace orvane::linux_support
