#pragma once

#include <string>
#include <vector>

#include "platform/calendar_store.h"

/// The events of every calendar folder under `root` that overlap [start, end).
std::vector<CalendarEvent> readCalendarEvents(const std::string& root, double start, double end);

/// The occurrences of the events of one .ics file that overlap [start, end), as
/// readCalendarEvents gives them for a file in a calendar titled `calendarTitle`.
std::vector<CalendarEvent> readCalendarFile(const std::string& path, const std::string& calendarTitle,
                                            double start, double end);
