// location-helper's commands: status, or one location request waited for in the run loop's slices.
#include "location-helper/commands.h"

#include "common/bounded_wait.h"
#include "location-helper/exit_policy.h"

namespace orvane::location_helper {

using common::Payload;

Payload unknownCommandPayload() { return {{"ok", false}, {"reason", "bad-args"}, {"error", "Unknown command"}}; }

Payload locationRequest(Locator& locator, std::chrono::milliseconds limit) {
  locator.startRequest();
  // The deadline is taken only after startRequest returns. When startRequest has already finished
  // the request (refused, or services off), the wait returns without running the loop.
  common::runSlicesUntil([&locator] { return locator.finished(); }, WallClock::now() + limit);
  return locator.resultPayload();
}

Payload commandPayload(const std::string& command, Locator& locator) {
  if (command == "status") return locator.statusPayload();
  // Both words run the same request with the default limit.
  if (command == "current" || command == "request") return locationRequest(locator);
  return unknownCommandPayload();
}

common::Ending runCommand(const std::vector<std::string>& args, Locator& locator) {
  // Only the first word is read, so later words such as options are ignored. The status is 0 even
  // for an unknown word.
  return endingWithStatusZero(commandPayload(args.empty() ? "current" : args[0], locator));
}

}  // namespace orvane::location_helper
