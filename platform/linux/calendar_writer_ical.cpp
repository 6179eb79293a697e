/*
 * Finds no default calendar under any root, and refuses every save with a store error.
 */
#include "platform/linux/calendar_store_parts.h"

std::optional<Calendar> defaultCalendarIn(const std::string&) {
  return std::nullopt;
}

std::variant<CalendarEvent, StoreError> writeCalendarEvent(const std::string&, const NewEvent&) {
  return StoreError{"Saving events is not available yet."};
}
