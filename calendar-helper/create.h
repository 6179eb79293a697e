#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "calendar-helper/services.h"
#include "common/json_line.h"

namespace orvane::calendar_helper {

/// A save that the calendar store refused; what() is the store's message.
class StoreFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kNoDefaultCalendarMessage =
    "No default calendar is set. Open Calendar and pick a default calendar for new events.";

/// Saves a new event in the default calendar and returns the creation payload, built from the
/// event as the store read it back. Throws AccessError (gate, missing default calendar),
/// std::invalid_argument (a start or end that is not finite or whose milliseconds do not fit an
/// int64; nothing is saved) or StoreFailure (a refused save).
common::Payload createEvent(Services& services, const std::string& title, double startMs, double endMs,
                            const std::optional<std::string>& location, const std::optional<std::string>& notes,
                            bool allDay);

}  // namespace orvane::calendar_helper
