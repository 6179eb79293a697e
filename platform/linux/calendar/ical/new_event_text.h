#pragma once

#include <string>
#include <variant>

#include "platform/calendar_store.h"

namespace orvane::calendar_ical {

/// A new, random UID.
std::string newEventUid();

/// `event` as a new VCALENDAR holding one VEVENT with UID `uid`, or why it cannot be stored: dates
/// that are not finite or lie outside the years libical writes, or an end before the start.
std::variant<std::string, StoreError> newEventText(const NewEvent& event, const std::string& uid);

}  // namespace orvane::calendar_ical
