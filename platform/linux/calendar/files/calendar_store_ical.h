#pragma once

#include <memory>

#include "platform/calendar_store.h"

namespace orvane::calendar_files {

/// The store of a vdir: the calendar root's folders and files. Creating it reads nothing.
std::unique_ptr<CalendarStore> makeFilesCalendarStore();

}  // namespace orvane::calendar_files
