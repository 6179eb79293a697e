#pragma once

// Expansion of one recurrence rule (RRULE) in wall-clock time.

#include <chrono>
#include <cstdint>
#include <functional>

#include <libical/ical.h>

#include "platform/linux/calendar/calendar_time_ical.h"

/// The work one calendar file may cause: occurrence steps, occurrences kept near the window, and
/// a wall-clock deadline as the last guard for the few rules whose single steps are slow in libical.
struct ExpansionBudget {
  int64_t steps = 0;
  int64_t occurrences = 0;
  std::chrono::steady_clock::time_point deadline;

  /// Takes one kept occurrence; false once none are left.
  bool keep() { return --occurrences >= 0; }

  /// Takes `n` steps; false once the budget is spent.
  bool spend(int64_t n = 1) {
    steps -= n;
    if (steps < 0) return false;
    if ((steps & 0x3ff) == 0 && std::chrono::steady_clock::now() > deadline) steps = -1;
    return steps >= 0;
  }
  bool spendChecked() {
    if (!spend()) return false;
    if (std::chrono::steady_clock::now() > deadline) steps = -1;
    return steps >= 0;
  }
};

/// Calls `emit` with the wall-clock start of each occurrence of `rule` for a series whose DTSTART
/// is `dtstart`, in ascending order, from the first at or after `from` up to `to` (excluded).
/// COUNT is honoured (occurrences before `from` count too); UNTIL is left to the caller, whose
/// `emit` returns false to stop. Stops when the budget is spent.
void forEachRuleOccurrence(icalrecurrencetype rule, WallSeconds dtstart, bool isDate, WallSeconds from,
                           WallSeconds to, ExpansionBudget& budget,
                           const std::function<bool(WallSeconds)>& emit);
