#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <variant>

#include "calendar-helper/services.h"
#include "common/json_line.h"
#include "platform/application.h"
#include "platform/calendar_store.h"

namespace orvane::calendar_helper {

// The outcome of one permission request.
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
};  // the store reported an error
struct Authorized {};
}  // namespace outcome

using AccessOutcome =
    std::variant<outcome::Denied, outcome::TimedOut, outcome::NeedsSettings, outcome::Error, outcome::Authorized>;

/// What the access gate throws; also thrown for a missing default calendar.
class AccessError : public std::runtime_error {
 public:
  enum class Case { unauthorized, needsSettings, timedOut, failed };

  static AccessError unauthorized(std::string status) { return {Case::unauthorized, std::move(status)}; }
  static AccessError needsSettings(std::string status) { return {Case::needsSettings, std::move(status)}; }
  static AccessError timedOut(std::string status) { return {Case::timedOut, std::move(status)}; }
  static AccessError failed(std::string message) { return {Case::failed, std::move(message)}; }

  Case kind() const { return kind_; }
  /// The status label, or for `failed` the message.
  const std::string& value() const { return value_; }

 private:
  AccessError(Case kind, std::string value) : std::runtime_error(value), kind_(kind), value_(std::move(value)) {}
  Case kind_;
  std::string value_;
};

inline constexpr std::chrono::milliseconds kRequestTimeout{90000};
inline constexpr std::chrono::milliseconds kWriteOnlyCap{8000};
inline constexpr std::chrono::milliseconds kReadinessPass{20};

/// Asks for full calendar access and waits up to `timeout` for the answer, in the run loop's
/// slices (common::runSlicesUntil). A request that ends with full access held tells the store
/// (accessGranted), so that the calendars read after it are those the grant allows. Main thread.
AccessOutcome requestAccess(Services& services, std::chrono::milliseconds timeout = kRequestTimeout);

/// Returns when full access is held or has just been granted; throws AccessError otherwise.
void ensureAccess(Services& services);

/// Gets the process ready to show the permission prompt: prompts allowed, then five short runs
/// of the loop (kReadinessPass each, or less when an event comes), so that the platform has taken
/// that in before the prompt is asked for.
void prepareForPrompt(Application& application);

/// The payload the request command prints for an outcome; the current label is read from the
/// store where the payload carries it.
common::Payload requestPayload(CalendarStore& store, const AccessOutcome& result);

/// The error mapping: the failure payload for an error thrown by the events or create work.
common::Payload errorPayload(CalendarStore& store, const std::exception& error);

/// The timeout payload for a status label.
common::Payload timeoutPayload(const std::string& status);

}  // namespace orvane::calendar_helper
