#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <variant>

#include "common/json_line.h"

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

constexpr double kRequestTimeout = 90;
constexpr double kWriteOnlyCap = 8;
constexpr double kWaitSlice = 0.05;
constexpr double kReadinessPass = 0.02;

/// Asks for full calendar access and waits up to `timeout` seconds for the answer. Main thread.
AccessOutcome requestAccess(double timeout = kRequestTimeout);

/// Returns when full access is held or has just been granted; throws AccessError otherwise.
void ensureAccess();

/// Runs the main loop in slices until `condition` holds or `timeout` seconds have passed;
/// the condition's value at the end.
bool waitUntil(const std::function<bool()>& condition, double timeout);

/// Makes the process an accessory application and lets the loop settle.
void ensureAppKitReady();

/// The payload the request command prints for an outcome, and its exit status.
Payload requestPayload(const AccessOutcome& result);

/// The error mapping: the failure payload for an error thrown by the events or create work.
Payload errorPayload(const std::exception& error);

/// The timeout payload for a status label.
Payload timeoutPayload(const std::string& status);
