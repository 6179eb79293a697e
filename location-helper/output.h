#pragma once

#include <string>

#include "common/json_line.h"

/// Printed instead of a payload that cannot be written as JSON.
inline constexpr const char* kEncodeErrorLine = "{\"ok\":false,\"reason\":\"encode-error\"}\n";

/// The payload as one line of compact JSON with its line feed, or the encode-error line.
std::string payloadLine(const Payload& payload);

/// Writes payloadLine(payload) on standard output. When standard output does not take it (a full
/// disk, a closed pipe), writes it on standard error instead and returns false.
bool emit(const Payload& payload);
