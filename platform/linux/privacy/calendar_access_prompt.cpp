// Asks for calendar access through the permission prompt, and reads the recorded state.
//
// The prompt runs on a thread of the store's own; its answer is recorded in the privacy records
// before the completion hears of it.
#include <thread>
#include <utility>

#include "common/command_line.h"
#include "platform/bundle_info.h"
#include "platform/linux/privacy/ask_and_record.h"
#include "platform/linux/privacy/calendar_access_prompt.h"
#include "platform/linux/privacy/privacy_grants.h"
#include "platform/linux/privacy/privacy_vocabulary.h"

using namespace orvane::common;

namespace orvane::linux_privacy {

namespace {

void askAndAnswer(const std::string& bundleId, const std::string& appName, const std::string& message,
                  const AccessCompletion& completion) {
  // A decision already recorded is the answer, as the platform's own store gives it without a
  // prompt; asking again could overwrite it. Write-only access may still be raised to full.
  switch (rawStateOfEntry(kCalendarService, readPrivacyGrant(bundleId, kCalendarService))) {
    case CalendarAuthorization::fullAccess: return completion(true, std::nullopt);
    case CalendarAuthorization::denied:
    case CalendarAuthorization::restricted: return completion(false, std::nullopt);
    default: break;
  }
  const AskResult result = askAndRecord(kCalendarService, bundleId, appName, message, "full", "denied");
  if (std::holds_alternative<answer::Granted>(result)) return completion(true, std::nullopt);
  if (const auto* failed = std::get_if<answer::PromptFailed>(&result)) {
    return completion(false, StoreError{decodeUTF8Lossy(failed->message)});
  }
  // A decision that cannot be recorded is reported as an error, not as a grant: the next run
  // would not know of it, and the records are what every later status reads.
  if (const auto* unrecorded = std::get_if<answer::NotRecorded>(&result)) {
    // Its message may name the records' path, which is bytes.
    return completion(
        false, StoreError{"The calendar permission could not be recorded: " + decodeUTF8Lossy(unrecorded->message)});
  }
  // Refused, or no decision (dismissed, or no prompt can be shown; nothing recorded, so a later
  // run asks again): not granted.
  completion(false, std::nullopt);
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

int calendarAuthorizationStatus(const std::string& bundleId) {
  return rawStateOfEntry(kCalendarService, readPrivacyGrant(bundleId, kCalendarService));
}

int PromptedCalendarStore::authorizationStatus() { return calendarAuthorizationStatus(mainBundleInfo().identifier()); }

void PromptedCalendarStore::requestFullAccess(AccessCompletion completion) {
  requestCalendarAccessWithPrompt(mainBundleInfo().identifier(), std::move(completion));
}

}  // namespace orvane::linux_privacy
