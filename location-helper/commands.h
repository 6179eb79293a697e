#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "common/json_line.h"
#include "common/program_exit.h"
#include "location-helper/locator.h"
#include "platform/location_manager.h"

namespace orvane::location_helper {

/// Longest wait for a location request to come to an end.
inline constexpr std::chrono::milliseconds kRequestLimit = kLocationRequestLimit;

/// {"ok":false,"reason":"bad-args","error":"Unknown command"}; the word is not echoed.
common::Payload unknownCommandPayload();

/// Starts a request and runs the run loop in slices until it has ended or `limit` has passed
/// (measured from the moment startRequest returns); then the result payload.
common::Payload locationRequest(Locator& locator, std::chrono::milliseconds limit = kRequestLimit);

/// The payload of one command word: "current" and "request" run a request, "status" reports
/// the permission state, every other word is unknown. Exact comparison, letter case included.
common::Payload commandPayload(const std::string& command, Locator& locator);

/// One run of location-helper: the payload of the first word ("current" when there are no
/// words), and how the run ends.
common::Ending runCommand(const std::vector<std::string>& args, Locator& locator);

}  // namespace orvane::location_helper
