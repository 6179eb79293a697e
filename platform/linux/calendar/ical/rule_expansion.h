#pragma once

// Expansion of one recurrence rule (RRULE) in wall-clock time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <libical/ical.h>

#include "platform/linux/calendar/ical/file_budget.h"
#include "platform/linux/calendar/ical/zones_and_times.h"

namespace orvane::calendar_ical {

/// The values of one of a rule's BY lists (BYDAY, BYMONTH, ...), up to the mark that ends it.
template <std::size_t N>
std::vector<int> valuesOf(const short (&values)[N]) {
  std::vector<int> out;
  for (std::size_t i = 0; i < N && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) out.push_back(values[i]);
  return out;
}

/// Calls `emit` with the wall-clock start of each occurrence of `rule` for a series whose DTSTART
/// is `dtstart`, in ascending order, from the first at or after `from` up to `to` (excluded).
/// COUNT is honoured (occurrences before `from` count too); UNTIL is left to the caller, whose
/// `emit` returns false to stop. Stops when the budget is spent.
void forEachRuleOccurrence(icalrecurrencetype rule, WallSeconds dtstart, bool isDate, WallSeconds from, WallSeconds to,
                           FileBudget& budget, const std::function<bool(WallSeconds)>& emit);

}  // namespace orvane::calendar_ical
