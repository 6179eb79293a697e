#include <csignal>
#include <exception>
#include <string>
#include <vector>

#include "calendar-helper/access.h"
#include "calendar-helper/agenda.h"
#include "calendar-helper/create.h"
#include "calendar-helper/options.h"
#include "calendar-helper/output.h"
#include "calendar-helper/process.h"
#include "calendar-helper/status.h"
#include "common/command_line.h"
#include "common/json_line.h"

namespace {

[[noreturn]] void missingArgs() { failWithLine(kMissingArgsLine); }

void runEvents(const std::vector<std::string>& args) {
  const int64_t daysAhead = argValue("--days", args, 21);
  const int64_t lookbackHours = argValue("--lookback-hours", args, 12);
  std::vector<Payload> records;
  try {
    records = fetchEvents(daysAhead, lookbackHours);
  } catch (const std::exception& error) {
    printFailure(errorPayload(error));
  }
  printJSON(listingPayload(std::move(records)));
}

void runCreate(const std::vector<std::string>& args) {
  const auto title = argString("--title", args);
  if (!title) missingArgs();
  const auto startMs = argDouble("--start", args);
  const auto endMs = argDouble("--end", args);
  if (!startMs || !endMs) missingArgs();
  const bool allDay = argValue("--all-day", args, 0) == 1;
  const auto location = argString("--location", args);
  const auto notes = argString("--notes", args);
  Payload created;
  try {
    created = createEvent(*title, *startMs, *endMs, location, notes, allDay);
  } catch (const std::exception& error) {
    printFailure(errorPayload(error));
  }
  printJSON(created);
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a host that closed its end is a failed write, not a signal
  setProcessValues(makeCalendarStore(), makeApplication());
  const std::vector<std::string> args = commandLineWords(argc, argv);
  const std::string command = args.empty() ? "status" : args[0];

  if (command == "status") {
    printJSON(statusPayload());
  } else if (command == "request") {
    const AccessOutcome result = requestAccess(kRequestTimeout);
    const Payload payload = requestPayload(result);
    if (!std::holds_alternative<outcome::Authorized>(result)) printFailure(payload);
    printJSON(payload);
  } else if (command == "events") {
    runEvents(args);
  } else if (command == "create") {
    runCreate(args);
  } else {
    failWithLine(unknownCommandLine(command));
  }
  return 0;
}
