#pragma once

#include <chrono>
#include <string>

#include "common/json_line.h"
#include "location-helper/locator.h"

/// Longest wait for a location request to come to an end.
inline constexpr std::chrono::milliseconds kRequestLimit{35000};

/// {"ok":false,"reason":"bad-args","error":"Unknown command"}; the word is not echoed.
Payload unknownCommandPayload();

/// Starts a request and runs the run loop in slices until it has ended or `limit` has passed
/// (measured from the moment startRequest returns); then the result payload.
Payload locationRequest(Locator& locator, std::chrono::milliseconds limit = kRequestLimit);

/// The payload of one command word: "current" and "request" run a request, "status" reports
/// the permission state, every other word is unknown. Exact comparison, letter case included.
Payload commandPayload(const std::string& command, Locator& locator);
