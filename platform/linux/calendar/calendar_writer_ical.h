#pragma once

#include <string>
#include <variant>

#include "platform/calendar_store.h"

using orvane::CalendarEvent;
using orvane::NewEvent;
using orvane::StoreError;

/// Writes `event` as a new file in its calendar's folder and reads it back.
std::variant<CalendarEvent, StoreError> writeCalendarEvent(const std::string& root, const NewEvent& event);
