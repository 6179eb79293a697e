/*
 * Runs the run loop in slices of at most kSlice, checking the condition before each, until it
 * holds or the deadline passes.
 */
#include "location-helper/slices.h"

#include <algorithm>

void runSlicesUntil(const std::function<bool()>& done, WallClock::time_point deadline) {
  while (!done()) {
    const auto now = WallClock::now();
    if (now >= deadline) return;
    runLoopRunUntil(std::min(now + kSlice, deadline));
  }
}
