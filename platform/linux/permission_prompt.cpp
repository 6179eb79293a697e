#include <thread>

#include "platform/linux/calendar_store_parts.h"

// Placeholder until the prompt program is wired: no prompt can be shown, so not granted.
void requestCalendarAccessWithPrompt(const std::string&, AccessCompletion completion) {
  std::thread([completion = std::move(completion)] { completion(false, std::nullopt); }).detach();
}
