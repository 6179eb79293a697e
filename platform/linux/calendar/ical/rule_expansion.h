#pragma once

// Expansion of one recurrence rule (RRULE) in wall-clock time.

#include <cstdint>
#include <functional>

#include <libical/ical.h>

#include "platform/linux/calendar/ical/file_budget.h"
#include "platform/linux/calendar/ical/zones_and_times.h"

namespace orvane::ical {

/// Calls `emit` with the wall-clock start of each occurrence of `rule` for a series whose DTSTART
/// is `dtstart`, in ascending order, from the first at or after `from` up to `to` (excluded).
/// COUNT is honoured (occurrences before `from` count too); UNTIL is left to the caller, whose
/// `emit` returns false to stop. Stops when the budget is spent.
void forEachRuleOccurrence(icalrecurrencetype rule, WallSeconds dtstart, bool isDate, WallSeconds from, WallSeconds to,
                           FileBudget& budget, const std::function<bool(WallSeconds)>& emit);

}  // namespace orvane::ical
