#pragma once

// The calendar root and its folders: one folder per calendar, titled by its `displayname` file.

#include <optional>
#include <string>

#include "platform/calendar_store.h"

namespace orvane::calendar_vdir {

/// A name that can only be a folder directly under the root: not empty, no "/", no leading dot.
bool isPlainFolderName(const std::string& name);

/// The calendar root: `[calendar] directory`, else ${XDG_DATA_HOME:-~/.local/share}/calendars.
std::string calendarRootPath();

/// The calendar root when none is set: `${XDG_DATA_HOME:-~/.local/share}/calendars`.
std::string defaultCalendarRootPath();

/// A calendar folder's title: its `displayname` file, else the folder's name.
std::string calendarTitleOf(const std::string& folderPath);

/// The calendar folder `name` under `root`: a plain folder name (no "/", not starting with a dot)
/// of an existing folder, else none.
std::optional<Calendar> calendarFolderIn(const std::string& root, const std::string& name);

/// The calendar named by `[calendar] default`, when that folder exists.
std::optional<Calendar> defaultCalendarIn(const std::string& root);

}  // namespace orvane::calendar_vdir
