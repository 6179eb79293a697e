#pragma once

#include <chrono>
#include <functional>

#include "platform/run_loop.h"

namespace orvane::common {

/// One run-loop slice of every wait.
inline constexpr std::chrono::milliseconds kSlice{50};

/// The one bounded wait of both programs: runs the run loop in slices until `done` holds or
/// `deadline` has passed, and gives `done`'s value at the end. A `done` that holds on entry, or a
/// deadline already passed, runs no slice; the last slice is cut at the deadline. A slice runs to
/// its end, so every callback that arrives within it is applied before `done` is asked again.
bool runSlicesUntil(const std::function<bool()>& done, WallClock::time_point deadline);

}  // namespace orvane::common
