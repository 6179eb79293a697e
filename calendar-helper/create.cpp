// Event creation: the gate, the default calendar, the checks, the save and the creation payload.
#include "calendar-helper/create.h"

#include <cmath>
#include <variant>

#include "calendar-helper/access.h"
#include "common/epoch_ms.h"

namespace orvane::calendar_helper {

using namespace common;

namespace {

constexpr double kMsPerSecond = 1000;

// The payload carries whole milliseconds as an int64, so an instant outside that range could
// never be reported; refuse it before anything is saved.
void checkInstant(const char* which, double ms) {
  constexpr double kInt64Bound = 9223372036854775808.0;  // 2^63, exact in a double
  if (std::isfinite(ms) && ms >= -kInt64Bound && ms < kInt64Bound) return;
  throw std::invalid_argument(std::string("Invalid ") + which +
                              ": it must be a finite number of milliseconds since 1970-01-01 "
                              "that fits a 64-bit integer.");
}

std::optional<std::string> unlessEmpty(const std::optional<std::string>& text) {
  if (text && !text->empty()) return text;
  return std::nullopt;
}

int64_t reportedMs(double seconds) {
  if (const auto ms = epochMsChecked(seconds)) return *ms;
  throw StoreFailure("The saved event has a date that cannot be reported in milliseconds.");
}

Payload creationPayload(const CalendarEvent& saved) {
  Payload payload;
  payload["ok"] = true;
  payload["uid"] = saved.eventIdentifier.value_or(saved.calendarItemIdentifier);
  payload["title"] = saved.title.value_or("");
  payload["start"] = reportedMs(saved.startDate);
  payload["end"] = reportedMs(saved.endDate);
  payload["calendar"] = saved.calendarTitle.value_or("");
  return payload;
}

}  // namespace

Payload createEvent(Services& services, const std::string& title, double startMs, double endMs,
                    const std::optional<std::string>& location, const std::optional<std::string>& notes, bool allDay) {
  ensureAccess(services);
  std::optional<Calendar> calendar = services.store.defaultCalendarForNewEvents();
  if (!calendar) throw AccessError::failed(kNoDefaultCalendarMessage);
  checkInstant("start", startMs);
  checkInstant("end", endMs);

  NewEvent event;
  event.calendar = std::move(*calendar);
  event.title = title.empty() ? "Untitled" : title;  // only the empty text; spaces stay
  event.startDate = startMs / kMsPerSecond;
  event.endDate = endMs / kMsPerSecond;
  event.allDay = allDay;
  event.location = unlessEmpty(location);
  event.notes = unlessEmpty(notes);

  auto saved = services.store.saveEvent(event);
  if (const auto* error = std::get_if<StoreError>(&saved)) {
    throw StoreFailure(error->message.empty() ? "The calendar store could not save the event." : error->message);
  }
  return creationPayload(std::get<CalendarEvent>(saved));
}

}  // namespace orvane::calendar_helper
