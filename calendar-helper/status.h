#pragma once

#include <optional>
#include <string>

#include "common/json_line.h"
#include "platform/calendar_store.h"

namespace orvane::calendar_helper {

/// The status label of a raw calendar permission state.
std::string statusLabel(int rawState);

/// The current status label, read afresh from the store.
std::string authorizationStatus(CalendarStore& store);

/// The status command's payload, from one reading of the label.
common::Payload statusPayload(CalendarStore& store);

/// The user-facing message for a status label.
std::string deniedMessage(const std::string& label);

/// The denial payload; without a status the current label is read from the store.
common::Payload deniedPayload(CalendarStore& store, const std::optional<std::string>& status,
                              const std::string& reason = "denied");

}  // namespace orvane::calendar_helper
