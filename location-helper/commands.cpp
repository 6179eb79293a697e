#include "location-helper/commands.h"

#include "platform/run_loop.h"

Payload unknownCommandPayload() {
  return {{"ok", false}, {"reason", "bad-args"}, {"error", "Unknown command"}};
}

Payload locationRequest(Locator& locator, std::chrono::milliseconds limit) {
  locator.startRequest();
  const auto deadline = WallClock::now() + limit;
  // A slice returns early once a callback has run, so the end is noticed at once.
  while (!locator.finished() && WallClock::now() < deadline) runLoopRunOnce(WallClock::now() + kSlice);
  return locator.resultPayload();
}

Payload commandPayload(const std::string& command, Locator& locator) {
  if (command == "status") return locator.statusPayload();
  if (command == "current" || command == "request") return locationRequest(locator);
  return unknownCommandPayload();
}
