// calendar-helper's commands: the choice of the command word and each command's options.
#include "calendar-helper/commands.h"

#include <utility>
#include <variant>

#include "calendar-helper/access.h"
#include "calendar-helper/agenda.h"
#include "calendar-helper/create.h"
#include "calendar-helper/exit_policy.h"
#include "calendar-helper/options.h"
#include "calendar-helper/status.h"

namespace orvane::calendar_helper {

using common::Ending;
using common::Payload;

namespace {

// Without the options, the listing covers 21 days ahead and 12 hours back.
Ending runEvents(const std::vector<std::string>& args, Services& services) {
  const int64_t daysAhead = argValue("--days", args, 21);
  const int64_t lookbackHours = argValue("--lookback-hours", args, 12);
  auto listed = fetchEvents(services, daysAhead, lookbackHours);
  // An access outcome that stops the listing is reported as the request payload, and its ok flag
  // chooses the exit status.
  if (const auto* stopped = std::get_if<AccessOutcome>(&listed)) {
    return endingByOk(requestPayload(services.store, *stopped));
  }
  // Without a listing line, the ending is the encode-error line.
  return lineEnding(listingLine(std::get<EventRecords>(std::move(listed))));
}

Ending runCreate(const std::vector<std::string>& args, Services& services) {
  const auto title = argString("--title", args);
  const auto startMs = argDouble("--start", args);
  const auto endMs = argDouble("--end", args);
  // A title, start and end are all required. A value that is missing or does not parse as a number
  // gives the usage ending.
  if (!title || !startMs || !endMs) return usageEnding(kMissingArgsLine);
  // Only the value 1 turns all-day on; absent means 0.
  const bool allDay = argValue("--all-day", args, 0) == 1;
  const auto location = argString("--location", args);
  const auto notes = argString("--notes", args);
  auto created = createEvent(services, *title, *startMs, *endMs, location, notes, allDay);
  if (const auto* stopped = std::get_if<AccessOutcome>(&created)) {
    return endingByOk(requestPayload(services.store, *stopped));
  }
  return endingByOk(std::get<Payload>(std::move(created)));
}

}  // namespace

Ending runCommand(const std::vector<std::string>& args, Services& services) {
  // The command word must match exactly: "Status" is an unknown command.
  const std::string command = args.empty() ? "status" : args[0];
  if (command == "status") return endingByOk(statusPayload(services.store));
  if (command == "request") return endingByOk(requestPayload(services.store, requestAccess(services)));
  if (command == "events") return runEvents(args, services);
  if (command == "create") return runCreate(args, services);
  return usageEnding(unknownCommandLine(command));
}

}  // namespace orvane::calendar_helper
