#pragma once

#include <optional>
#include <string>

#include "common/json_line.h"

/// Saves a new event in the default calendar and returns the creation payload. Throws
/// AccessError (gate, missing default calendar) or StoreFailure (a refused save).
Payload createEvent(const std::string& title, double startMs, double endMs,
                    const std::optional<std::string>& location,
                    const std::optional<std::string>& notes, bool allDay);
