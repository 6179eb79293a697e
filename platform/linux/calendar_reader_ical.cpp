/*
 * Both readers return no events, whatever root, path, title or window they are given.
 */
#include "platform/linux/calendar_store_parts.h"

std::vector<CalendarEvent> readCalendarEvents(const std::string&, double, double) {
  return {};
}

std::vector<CalendarEvent> readCalendarFile(const std::string&, const std::string&, double, double) {
  return {};
}
