#pragma once

#include <string>
#include <variant>

#include "platform/calendar_store.h"

namespace orvane::calendar_vdir {

/// Writes `event` as a new file in its calendar's folder and reads it back.
std::variant<CalendarEvent, StoreError> writeCalendarEvent(const std::string& root, const NewEvent& event);

}  // namespace orvane::calendar_vdir
