#pragma once

// The pieces the iCalendar calendar store is made of, one file each.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/calendar_store.h"

/// The calendar root: `[calendar] directory`, else ${XDG_DATA_HOME:-~/.local/share}/calendars.
std::string calendarRootPath();

/// Runs the calendar permission prompt on a thread of its own, records an allow or a refusal,
/// then calls the completion there; a dismissed or impossible prompt is "not granted" and is
/// not recorded (calendar_access_prompt.cpp).
void requestCalendarAccessWithPrompt(const std::string& bundleId, AccessCompletion completion);

/// The events of every calendar folder under `root` that overlap [start, end)
/// (calendar_reader_ical.cpp).
std::vector<CalendarEvent> readCalendarEvents(const std::string& root, double start, double end);

/// The calendar named by `[calendar] default`, when that folder exists (calendar_writer_ical.cpp).
std::optional<Calendar> defaultCalendarIn(const std::string& root);

/// The calendar folder `name` under `root`: a plain folder name (no "/", not starting with a dot)
/// of an existing folder, else none (calendar_writer_ical.cpp).
std::optional<Calendar> calendarFolderIn(const std::string& root, const std::string& name);

/// Writes `event` as a new file in its calendar's folder and reads it back
/// (calendar_writer_ical.cpp).
std::variant<CalendarEvent, StoreError> writeCalendarEvent(const std::string& root, const NewEvent& event);

/// A calendar folder's title: its `displayname` file, else the folder's name (calendar_folders.cpp).
std::string calendarTitleOf(const std::string& folderPath);

/// The occurrences of the events of one .ics file that overlap [start, end), as
/// readCalendarEvents gives them for a file in a calendar titled `calendarTitle`
/// (calendar_reader_ical.cpp).
std::vector<CalendarEvent> readCalendarFile(const std::string& path, const std::string& calendarTitle,
                                            double start, double end);
