// Asks the user through the prompt and records the decision before anyone is told.
#include "platform/linux/privacy/ask_and_record.h"

#include "platform/linux/privacy/permission_prompt.h"
#include "platform/linux/privacy/privacy_grants.h"

namespace orvane::linux_privacy {

AskResult askAndRecord(const std::string& service, const std::string& bundleId, const std::string& appName,
                       const std::string& message, const std::string& grantWord, const std::string& refuseWord) {
  const PromptResult result = runPermissionPrompt(service, bundleId, appName, message);
  if (const auto* failed = std::get_if<prompt::FailedToStart>(&result)) return answer::PromptFailed{failed->message};
  const bool allowed = std::holds_alternative<prompt::Allowed>(result);
  // Any result other than Allowed, Refused or FailedToStart becomes NoDecision, and returns before
  // anything is written.
  if (!allowed && !std::holds_alternative<prompt::Refused>(result)) return answer::NoDecision{};
  // The allow or refuse word is written first; a returned error stops the answer from being
  // reported as final, but it keeps the decision in NotRecorded.
  if (auto error = writePrivacyGrant(bundleId, service, allowed ? grantWord : refuseWord)) {
    return answer::NotRecorded{allowed, *error};
  }
  if (allowed) return answer::Granted{};
  return answer::Refused{};
}

}  // namespace orvane::linux_privacy
