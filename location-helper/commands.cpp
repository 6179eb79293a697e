#include "location-helper/commands.h"

Payload unknownCommandPayload() { return {{"ok", false}, {"reason", "bad-args"}, {"error", "Unknown command"}}; }

Payload locationRequest(Locator& locator, std::chrono::milliseconds limit) {
  locator.startRequest();
  runSlicesUntil([&locator] { return locator.finished(); }, WallClock::now() + limit);
  return locator.resultPayload();
}

Payload commandPayload(const std::string& command, Locator& locator) {
  if (command == "status") return locator.statusPayload();
  if (command == "current" || command == "request") return locationRequest(locator);
  return unknownCommandPayload();
}
