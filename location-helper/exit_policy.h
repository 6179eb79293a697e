#pragma once

#include "common/json_line.h"
#include "common/program_exit.h"

namespace orvane::location_helper {

/// Printed instead of a payload that cannot be written as JSON.
inline constexpr const char* kEncodeErrorLine = "{\"ok\":false,\"reason\":\"encode-error\"}\n";

/// How a run that prints `payload` ends: its line on standard output, or the encode-error line
/// there, and status 0 whatever the line reports.
common::Ending endingWithStatusZero(const common::Payload& payload);

}  // namespace orvane::location_helper
