#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/json_line.h"
#include "calendar-helper/services.h"
#include "platform/calendar_store.h"

namespace orvane::calendar_helper {

/// The agenda: the events of the window from `lookbackHours` before now to `daysAhead` days
/// after now, sorted by start, duplicates collapsed, as event records. Passes the access gate
/// first; its AccessError goes to the caller.
std::vector<common::Payload> fetchEvents(Services& services, int64_t daysAhead, int64_t lookbackHours);

/// The listing payload around the records; `updatedAt` is read now.
common::Payload listingPayload(std::vector<common::Payload> records);

/// The store's query window, in the store's unit.
struct AgendaWindow {
  double start = 0;  // seconds since the epoch
  double end = 0;
};

/// The window around `now` in the user's calendar and time zone: hours are absolute, days are
/// calendar days (23 or 25 hours across a change of clocks). A bound the calendar cannot compute
/// is `now`.
AgendaWindow agendaWindow(double now, int64_t daysAhead, int64_t lookbackHours);

/// The events sorted stably by start, each group of duplicates collapsed into the first of its
/// most detailed members, at the position of the group's first member.
std::vector<CalendarEvent> collapsedAgenda(std::vector<CalendarEvent> events);

/// Normalised title (trimmed, lowercased, white space collapsed, NFC) "|" start ms "|" end ms.
std::string dedupKey(const CalendarEvent& event);

/// 2 for a non-empty location, plus 1 for non-empty notes.
int detailScore(const CalendarEvent& event);

/// The event's record in the listing.
common::Payload eventRecord(const CalendarEvent& event);

}  // namespace orvane::calendar_helper
