#pragma once

#include <chrono>
#include <string>
#include <variant>

#include "calendar-helper/services.h"
#include "common/json_line.h"
#include "platform/application.h"
#include "platform/calendar_store.h"

namespace orvane::calendar_helper {

// The outcome of one permission request; also what stops a command that needs calendar access.
namespace outcome {
struct Denied {
  std::string status;
};  // refused, or answered without a grant
struct TimedOut {
  std::string status;
};  // no answer before the deadline
struct NeedsSettings {
  std::string status;
};  // write-only held; full access is switched on in settings
struct Error {
  std::string message;
};  // the store reported an error, or a command refused a value
struct Authorized {};
}  // namespace outcome

using AccessOutcome =
    std::variant<outcome::Denied, outcome::TimedOut, outcome::NeedsSettings, outcome::Error, outcome::Authorized>;

inline constexpr std::chrono::milliseconds kRequestTimeout{90000};
inline constexpr std::chrono::milliseconds kWriteOnlyCap{8000};
inline constexpr std::chrono::milliseconds kReadinessPass{20};

/// Asks for full calendar access and waits up to `timeout` for the answer, in the run loop's
/// slices (common::runSlicesUntil). A request that ends with full access held tells the store
/// (accessGranted), so that the calendars read after it are those the grant allows. Main thread.
AccessOutcome requestAccess(Services& services, std::chrono::milliseconds timeout = kRequestTimeout);

/// The access gate: outcome::Authorized when full access is held (without asking) or has just
/// been granted, else the request's outcome.
AccessOutcome ensureAccess(Services& services);

/// Gets the process ready to show the permission prompt: prompts allowed, then five short runs
/// of the loop (kReadinessPass each, or less when an event comes), so that the platform has taken
/// that in before the prompt is asked for.
void prepareForPrompt(Application& application);

/// The payload the request command prints for an outcome; the current label is read from the
/// store where the payload carries it.
common::Payload requestPayload(CalendarStore& store, const AccessOutcome& result);

/// The timeout payload for a status label.
common::Payload timeoutPayload(const std::string& status);

}  // namespace orvane::calendar_helper
