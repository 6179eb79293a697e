#pragma once

#include <string>

#include "common/json_line.h"

/// Writes the payload as one line on standard output. A payload that cannot be written ends the
/// process with the json-encode line on standard error and status 2; one that standard output
/// does not take (a full disk, a closed pipe) ends it with the line on standard error and
/// status 1.
void printJSON(const Payload& payload);

/// Prints a failure payload and ends the process with status 1.
[[noreturn]] void printFailure(const Payload& payload);

/// Writes a fixed usage line to standard error and ends the process with status 2.
[[noreturn]] void failWithLine(const std::string& line);

/// The unknown-command line for `command`, escaped as a JSON string's contents.
std::string unknownCommandLine(const std::string& command);

inline constexpr const char* kMissingArgsLine =
    "{\"ok\":false,\"error\":\"missing-args\",\"detail\":\"title/start/end required\"}\n";
