#pragma once

// The occurrences of one event series: its master VEVENT (RRULE, RDATE, EXDATE) and the
// VEVENTs that override its occurrences (RECURRENCE-ID, for one occurrence or, with
// RANGE=THISANDFUTURE, for that one and all later ones).

#include <vector>

#include <libical/ical.h>

#include "platform/linux/calendar/ical/file_budget.h"
#include "platform/linux/calendar/ical/zones_and_times.h"

namespace orvane::calendar_ical {

/// The queried span [start, end); when start equals end, the instant itself.
struct Window {
  double start = 0;
  double end = 0;
};

/// Whether an event from `start` to `end` lies in the window. An event without duration lies
/// where it starts, so an instant window holds it only at that instant.
bool overlaps(double start, double end, const Window& window);

struct Occurrence {
  icalcomponent* source = nullptr;  // the VEVENT whose texts it shows
  double start = 0;
  double end = 0;
  bool allDay = false;
};

/// Whether `later`, found after `earlier` in a file, replaces it as the version of one event
/// (one UID, and the same RECURRENCE-ID or none): the higher SEQUENCE wins, then the later
/// LAST-MODIFIED, then the later DTSTAMP; among equals, the one found later.
bool supersedes(icalcomponent* later, icalcomponent* earlier);

/// Appends the occurrences of the series that overlap the window, ascending by start. `master`
/// may be null (overrides of a series that is not in the file are events of their own); their
/// times are read in `scope`.
void expandSeries(icalcomponent* master, const std::vector<icalcomponent*>& overrides, const ZoneScope& scope,
                  const Window& window, FileBudget& budget, std::vector<Occurrence>& out);

}  // namespace orvane::calendar_ical
