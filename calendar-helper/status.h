#pragma once

#include <optional>
#include <string>

#include "common/json_line.h"

/// The status label of a raw calendar permission state.
std::string statusLabel(int rawState);

/// The current status label, read afresh from the store.
std::string authorizationStatus();

/// The status command's payload, from one reading of the label.
Payload statusPayload();

/// The user-facing message for a status label.
std::string deniedMessage(const std::string& label);

/// The denial payload; without a status the current label is read.
Payload deniedPayload(const std::optional<std::string>& status, const std::string& reason = "denied");
