#pragma once

// The work that one calendar item (a vdir file, or one UID's components from evolution-data-server)
// may cause. One budget covers every step on it: reading its lines, the expansion of its time
// zones, its recurrence rules and the occurrences it keeps; the deadline is the last guard for
// steps whose cost libical does not let us count.

#include <chrono>
#include <cstdint>

namespace orvane::calendar_ical {

struct FileBudget {
  int64_t steps = 0;
  int64_t occurrences = 0;
  std::chrono::steady_clock::time_point deadline;

  /// Takes one kept occurrence; false once none are left.
  bool keep() { return --occurrences >= 0; }

  /// Takes `n` steps; false once the budget is spent. The clock is read every 1024 steps.
  bool spend(int64_t n = 1) {
    const int64_t before = steps;
    steps -= n;
    if (steps < 0) return false;
    if ((before >> 10) != (steps >> 10) && std::chrono::steady_clock::now() > deadline) steps = -1;
    return steps >= 0;
  }

  bool spent() const { return steps < 0; }
};

}  // namespace orvane::calendar_ical
