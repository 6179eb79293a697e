#pragma once

#include <optional>
#include <string>

#include "common/json_line.h"
#include "common/program_exit.h"

namespace orvane::calendar_helper {

/// How a run that prints `payload` ends: status 0 when the payload reports success, 1 when its
/// "ok" is false. A payload that cannot be written as JSON ends the run with the json-encode line
/// on standard error and status 2.
common::Ending endingByOk(const common::Payload& payload);

/// How a run that prints a successful payload's line ends: status 0; when the payload could not
/// be written (none), as endingByOk ends it.
common::Ending lineEnding(std::optional<std::string> line);

/// How a run with an unusable command line ends: the fixed line on standard error, status 2.
common::Ending usageEnding(std::string line);

/// The unknown-command line for `command`, escaped as a JSON string's contents.
std::string unknownCommandLine(const std::string& command);

inline constexpr const char* kMissingArgsLine =
    "{\"ok\":false,\"error\":\"missing-args\",\"detail\":\"title/start/end required\"}\n";

inline constexpr const char* kJsonEncodeLine = "{\"ok\":false,\"error\":\"json-encode\"}\n";

}  // namespace orvane::calendar_helper
