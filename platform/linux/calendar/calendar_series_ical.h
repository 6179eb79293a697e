#pragma once

// The occurrences of one event series: its master VEVENT (RRULE, RDATE, EXDATE) and the
// VEVENTs that override single occurrences (RECURRENCE-ID).

#include <vector>

#include <libical/ical.h>

#include "platform/linux/calendar/calendar_recurrence_ical.h"

/// The queried span [start, end); when start equals end, the instant itself.
struct Window {
  double start = 0;
  double end = 0;
};

/// Whether an event from `start` to `end` lies in the window. An event without duration lies
/// where it starts.
bool overlaps(double start, double end, const Window& window);

struct Occurrence {
  icalcomponent* source = nullptr;  // the VEVENT whose texts it shows
  double start = 0;
  double end = 0;
  bool allDay = false;
};

/// Appends the occurrences of the series that overlap the window, ascending by start. `master`
/// may be null (overrides of a series that is not in the file are events of their own);
/// `calendar` is the VCALENDAR that holds the VTIMEZONEs.
void expandSeries(icalcomponent* master, const std::vector<icalcomponent*>& overrides,
                  icalcomponent* calendar, const Window& window, ExpansionBudget& budget,
                  std::vector<Occurrence>& out);
