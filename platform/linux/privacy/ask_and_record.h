#pragma once

#include <string>
#include <variant>

namespace orvane::linux_privacy {

// Asking the user through the permission prompt and recording a decision in the privacy
// records before anyone is told of it.

namespace answer {
struct Granted {};
struct Refused {};
struct NoDecision {};  // dismissed, or no prompt can be shown
struct PromptFailed {
  std::string message;
};  // the prompt program could not start
struct NotRecorded {
  bool granted;
  std::string message;
};  // decided, but the record failed
}  // namespace answer

using AskResult =
    std::variant<answer::Granted, answer::Refused, answer::NoDecision, answer::PromptFailed, answer::NotRecorded>;

/// Runs the prompt for `service` (blocking the calling thread, never the main thread) and
/// records an allow as `grantWord` or a refusal as `refuseWord`. Nothing is recorded without a
/// decision. What a failed record means is the caller's to decide.
AskResult askAndRecord(const std::string& service, const std::string& bundleId, const std::string& appName,
                       const std::string& message, const std::string& grantWord, const std::string& refuseWord);

}  // namespace orvane::linux_privacy
