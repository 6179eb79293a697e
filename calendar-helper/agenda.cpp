// The agenda listing: the window around now, sorted and de-duplicated events, their records.
#include "calendar-helper/agenda.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <unordered_map>

#include "calendar-helper/access.h"
#include "common/calendar_arithmetic.h"
#include "common/epoch_ms.h"
#include "common/text.h"
#include "platform/run_loop.h"

namespace orvane::calendar_helper {

using namespace common;

namespace {

constexpr std::size_t kDescriptionCharacters = 400;

/// `now` moved in the user's calendar, or `now` when the calendar cannot get there.
double movedInCalendar(double now, CalendarUnit unit, int64_t amount) {
  return movedInUserCalendar(now, unit, amount).value_or(now);
}

}  // namespace

AgendaWindow agendaWindow(double now, int64_t daysAhead, int64_t lookbackHours) {
  AgendaWindow window;
  // The most negative value has no negation in 64 bits: a bound that cannot be computed.
  window.start = lookbackHours == std::numeric_limits<int64_t>::min()
                     ? now
                     : movedInCalendar(now, CalendarUnit::hour, -lookbackHours);
  window.end = movedInCalendar(now, CalendarUnit::day, daysAhead);
  return window;
}

std::string dedupKey(const CalendarEvent& event) {
  const std::string title =
      normalizedNFC(collapseWhitespace(lowercased(trimWhitespaceAndNewlines(event.title.value_or("")))));
  return title + "|" + std::to_string(epochMs(event.startDate)) + "|" + std::to_string(epochMs(event.endDate));
}

int detailScore(const CalendarEvent& event) {
  const bool hasLocation = event.location && !event.location->empty();
  const bool hasNotes = event.notes && !event.notes->empty();
  return (hasLocation ? 2 : 0) + (hasNotes ? 1 : 0);
}

Payload eventRecord(const CalendarEvent& event) {
  Payload record;
  record["uid"] = event.eventIdentifier.value_or(event.calendarItemIdentifier);
  record["title"] = event.title.value_or("Untitled");
  record["start"] = epochMs(event.startDate);
  record["end"] = epochMs(event.endDate);
  record["allDay"] = event.isAllDay;
  record["calendar"] = event.calendarTitle.value_or("");
  if (event.location && !event.location->empty()) record["location"] = *event.location;
  if (event.notes && !event.notes->empty()) {
    record["description"] = prefixCharacters(*event.notes, kDescriptionCharacters);
  }
  return record;
}

std::vector<CalendarEvent> collapsedAgenda(std::vector<CalendarEvent> events) {
  std::stable_sort(events.begin(), events.end(),
                   [](const CalendarEvent& a, const CalendarEvent& b) { return a.startDate < b.startDate; });
  // Each key maps to the position of its group; the group's survivor sits there.
  std::unordered_map<std::string, std::size_t> groups;
  std::vector<std::size_t> survivors;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto [group, added] = groups.try_emplace(dedupKey(events[i]), survivors.size());
    if (added) {
      survivors.push_back(i);
    } else if (detailScore(events[survivors[group->second]]) < detailScore(events[i])) {
      survivors[group->second] = i;
    }
  }
  std::vector<CalendarEvent> agenda;
  agenda.reserve(survivors.size());
  for (const std::size_t i : survivors) agenda.push_back(std::move(events[i]));
  return agenda;
}

std::vector<Payload> fetchEvents(Services& services, int64_t daysAhead, int64_t lookbackHours) {
  ensureAccess(services);
  const AgendaWindow window = agendaWindow(epochSeconds(WallClock::now()), daysAhead, lookbackHours);
  std::vector<Payload> records;
  for (const CalendarEvent& event : collapsedAgenda(services.store.events(window.start, window.end))) {
    records.push_back(eventRecord(event));
  }
  return records;
}

Payload listingPayload(std::vector<Payload> records) {
  Payload payload;
  payload["ok"] = true;
  payload["source"] = "eventkit";
  payload["updatedAt"] = epochMs(epochSeconds(WallClock::now()));
  payload["eventCount"] = records.size();
  payload["events"] = std::move(records);
  return payload;
}

}  // namespace orvane::calendar_helper
