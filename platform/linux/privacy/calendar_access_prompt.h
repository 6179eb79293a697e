#pragma once

#include <string>

#include "platform/calendar_store.h"

namespace orvane::linux_privacy {

/// Runs the calendar permission prompt on a thread of its own, records an allow or a refusal,
/// then calls the completion there; a dismissed or impossible prompt is "not granted" and is
/// not recorded.
void requestCalendarAccessWithPrompt(const std::string& bundleId, AccessCompletion completion);

/// The raw calendar permission state recorded for `bundleId`, at once and without a prompt.
int calendarAuthorizationStatus(const std::string& bundleId);

/// The access half that every Linux calendar store shares: this program's recorded state, asked
/// through the prompt. The stores read afresh at every call, so a grant leaves nothing to remake.
class PromptedCalendarStore : public CalendarStore {
 public:
  int authorizationStatus() override;
  void requestFullAccess(AccessCompletion completion) override;
  void accessGranted() override {}
};

}  // namespace orvane::linux_privacy
