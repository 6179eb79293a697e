// Event creation: the gate, the default calendar, the checks, the save and the creation payload.
#include "calendar-helper/create.h"

#include <cmath>
#include <utility>
#include <variant>

#include "common/epoch_ms.h"

namespace orvane::calendar_helper {

using namespace common;

namespace {

constexpr double kMsPerSecond = 1000;

// The payload carries whole milliseconds as an int64, so an instant outside that range could
// never be reported; it is refused before anything is saved: the message why, or none.
std::optional<std::string> instantRefusal(const char* which, double ms) {
  constexpr double kInt64Bound = 9223372036854775808.0;  // 2^63, exact in a double
  if (std::isfinite(ms) && ms >= -kInt64Bound && ms < kInt64Bound) return std::nullopt;
  return std::string("Invalid ") + which +
         ": it must be a finite number of milliseconds since 1970-01-01 that fits a 64-bit integer.";
}

std::optional<std::string> unlessEmpty(const std::optional<std::string>& text) {
  if (text && !text->empty()) return text;
  return std::nullopt;
}

/// The creation payload of the saved event, or why its dates cannot be reported.
std::variant<Payload, AccessOutcome> creationPayload(const CalendarEvent& saved) {
  const auto start = epochMsChecked(saved.startDate);
  const auto end = epochMsChecked(saved.endDate);
  if (!start || !end) {
    return AccessOutcome(outcome::Error{"The saved event has a date that cannot be reported in milliseconds."});
  }
  Payload payload;
  payload["ok"] = true;
  payload["uid"] = saved.eventIdentifier.value_or(saved.calendarItemIdentifier);
  payload["title"] = saved.title.value_or("");
  payload["start"] = *start;
  payload["end"] = *end;
  payload["calendar"] = saved.calendarTitle.value_or("");
  return payload;
}

}  // namespace

std::variant<Payload, AccessOutcome> createEvent(Services& services, const std::string& title, double startMs,
                                                 double endMs, const std::optional<std::string>& location,
                                                 const std::optional<std::string>& notes, bool allDay) {
  AccessOutcome access = ensureAccess(services);
  if (!std::holds_alternative<outcome::Authorized>(access)) return access;
  auto found = services.store.defaultCalendarForNewEvents();
  if (const auto* error = std::get_if<StoreError>(&found)) return AccessOutcome(outcome::Error{error->message});
  std::optional<Calendar>& calendar = std::get<std::optional<Calendar>>(found);
  if (!calendar) return AccessOutcome(outcome::Error{kNoDefaultCalendarMessage});
  for (const auto& [which, ms] : {std::pair{"start", startMs}, std::pair{"end", endMs}}) {
    if (auto refusal = instantRefusal(which, ms)) return AccessOutcome(outcome::Error{std::move(*refusal)});
  }

  NewEvent event;
  event.calendar = std::move(*calendar);
  event.title = title.empty() ? "Untitled" : title;  // only the empty text; spaces stay
  event.startDate = startMs / kMsPerSecond;
  event.endDate = endMs / kMsPerSecond;
  event.allDay = allDay;
  event.location = unlessEmpty(location);
  event.notes = unlessEmpty(notes);

  const auto saved = services.store.saveEvent(event);
  if (const auto* error = std::get_if<StoreError>(&saved)) {
    return AccessOutcome(
        outcome::Error{error->message.empty() ? "The calendar store could not save the event." : error->message});
  }
  return creationPayload(std::get<CalendarEvent>(saved));
}

}  // namespace orvane::calendar_helper
