#pragma once

#include <optional>
#include <string>
#include <variant>

#include "calendar-helper/access.h"
#include "calendar-helper/services.h"
#include "common/json_line.h"

namespace orvane::calendar_helper {

inline constexpr const char* kNoDefaultCalendarMessage =
    "No default calendar is set. Open Calendar and pick a default calendar for new events.";

/// Saves a new event in the default calendar and returns the creation payload, built from the
/// event as the store read it back. Without it, the outcome that stopped it: the gate's (never
/// outcome::Authorized), or outcome::Error for a missing default calendar, a start or end that is
/// not finite or whose milliseconds do not fit an int64 (nothing is saved), a store's error or
/// refused save, or a saved event whose dates cannot be reported.
std::variant<common::Payload, AccessOutcome> createEvent(Services& services, const std::string& title, double startMs,
                                                         double endMs, const std::optional<std::string>& location,
                                                         const std::optional<std::string>& notes, bool allDay);

}  // namespace orvane::calendar_helper
