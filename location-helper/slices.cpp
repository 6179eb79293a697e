#include "location-helper/slices.h"

#include <algorithm>

void runSlicesUntil(const std::function<bool()>& done, WallClock::time_point deadline) {
  while (!done()) {
    const auto now = WallClock::now();
    if (now >= deadline) return;
    const auto end = std::min(now + kSlice, deadline);
    runLoopRunUntil(end);
    // One more pass, which does not wait: what fell due while this thread was held up past the
    // end still belongs to the slice.
    runLoopRunOnce(end);
  }
}
