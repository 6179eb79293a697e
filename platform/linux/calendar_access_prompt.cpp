// The calendar store's full-access request: the permission prompt on a thread of the store's own,
// its answer recorded in the privacy records before the completion hears of it.
#include <thread>

#include "platform/bundle_info.h"
#include "platform/linux/calendar_store_parts.h"
#include "platform/linux/permission_prompt.h"
#include "platform/linux/privacy_grants.h"

namespace {

// Records the answer, then reports it; a record that cannot be written is reported as an error,
// since the next run would not know of the answer.
void recordAndComplete(const std::string& bundleId, const std::string& entry, bool granted,
                       const AccessCompletion& completion) {
  if (auto error = writePrivacyGrant(bundleId, "calendar", entry)) {
    completion(false, StoreError{"The calendar permission could not be recorded: " + *error});
    return;
  }
  completion(granted, std::nullopt);
}

void askAndAnswer(const std::string& bundleId, const std::string& appName, const std::string& message,
                  const AccessCompletion& completion) {
  const PromptResult result = runPermissionPrompt("calendar", bundleId, appName, message);
  if (std::holds_alternative<prompt::Allowed>(result)) {
    recordAndComplete(bundleId, "full", true, completion);
  } else if (std::holds_alternative<prompt::Refused>(result)) {
    recordAndComplete(bundleId, "denied", false, completion);
  } else if (const auto* failed = std::get_if<prompt::FailedToStart>(&result)) {
    completion(false, StoreError{failed->message});
  } else {
    // Dismissed without a decision, or no prompt can be shown: not granted this time, and
    // nothing recorded, so a later run asks again.
    completion(false, std::nullopt);
  }
}

}  // namespace

void requestCalendarAccessWithPrompt(const std::string& bundleId, AccessCompletion completion) {
  const BundleInfo& info = mainBundleInfo();
  // The thread waits in the prompt for as long as it runs and is never joined: a prompt still
  // open when the process exits is ended with it.
  std::thread(askAndAnswer, bundleId, info.name(), info.stringValue("NSCalendarsFullAccessUsageDescription"),
              std::move(completion))
      .detach();
}
