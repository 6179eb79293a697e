// Waits for a flag on the main thread by running the run loop in bounded slices.
#include "common/bounded_wait.h"

#include <algorithm>

namespace orvane::common {

bool runSlicesUntil(const std::function<bool()>& done, WallClock::time_point deadline) {
  while (!done()) {
    const auto now = WallClock::now();
    if (now >= deadline) return false;
    runLoopRunUntil(std::min(now + kSlice, deadline));
  }
  return true;
}

}  // namespace orvane::common
