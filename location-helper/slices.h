#pragma once

#include <chrono>
#include <functional>

#include "platform/run_loop.h"

/// One run-loop slice of every wait.
inline constexpr std::chrono::milliseconds kSlice{50};

/// Runs the run loop in slices until `done` holds or `deadline` has passed; the last slice is cut
/// at the deadline. A slice runs to its end, so every callback that arrives within it is applied
/// before `done` is asked again.
void runSlicesUntil(const std::function<bool()>& done, WallClock::time_point deadline);
