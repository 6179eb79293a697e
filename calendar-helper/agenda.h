#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "calendar-helper/access.h"
#include "calendar-helper/services.h"
#include "platform/calendar_store.h"

namespace orvane::calendar_helper {

/// Event records in listing order, written as JSON as they are made: a long agenda is written
/// out once, and never held as payloads.
struct EventRecords {
  std::string json;  // the records separated by commas, without the brackets
  std::size_t count = 0;
  bool encodable = true;  // false: a text of an event is not UTF-8, and the listing cannot be written
};

/// The agenda: the events of the window from `lookbackHours` before now to `daysAhead` days
/// after now, sorted by start, duplicates collapsed, as event records. Passes the access gate
/// first. Without records, the outcome that stopped it: the gate's (never outcome::Authorized),
/// or outcome::Error with the store's message when the store could not list.
std::variant<EventRecords, AccessOutcome> fetchEvents(Services& services, int64_t daysAhead, int64_t lookbackHours);

/// The listing payload's compact JSON line around the records, without the line feed;
/// `updatedAt` is read now. None when the records cannot be written.
std::optional<std::string> listingLine(EventRecords records);

/// The store's query window, in the store's unit.
struct AgendaWindow {
  double start = 0;  // seconds since the epoch
  double end = 0;
};

/// The window around `now` in the user's calendar and time zone: hours are absolute, days are
/// calendar days (23 or 25 hours across a change of clocks). Amounts beyond the years that
/// calendars hold are held there first, so every amount gives a window that holds what the one
/// asked for holds.
AgendaWindow agendaWindow(double now, int64_t daysAhead, int64_t lookbackHours);

/// The agenda as positions in `events`: the events sorted stably by start, each group of
/// duplicates collapsed into the first of its most detailed members, at the position of the
/// group's first member.
std::vector<std::size_t> collapsedOrder(const std::vector<CalendarEvent>& events);

/// Normalised title (trimmed, lowercased, white space collapsed, NFC) "|" start ms "|" end ms.
std::string dedupKey(const CalendarEvent& event);

/// 2 for a non-empty location, plus 1 for non-empty notes.
int detailScore(const CalendarEvent& event);

/// Appends the event's record in the listing to `out`, as compact JSON. False, with `out` as it
/// was, when a text of the event is not UTF-8.
bool eventRecord(const CalendarEvent& event, std::string& out);

}  // namespace orvane::calendar_helper
