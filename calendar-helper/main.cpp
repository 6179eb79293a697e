// calendar-helper's entry: start-up, the process-wide objects, one command, one exit.
#include <memory>

#include "calendar-helper/commands.h"
#include "calendar-helper/services.h"
#include "common/command_line.h"
#include "common/program_exit.h"
#include "common/program_start.h"
#include "platform/application.h"
#include "platform/calendar_store.h"

int main(int argc, char** argv) {
  using namespace orvane;
  common::startProgram();
  // The process-wide objects: made once, before any command runs, and kept until the process ends.
  const std::unique_ptr<CalendarStore> store = makeCalendarStore();
  const std::unique_ptr<Application> application = makeApplication();
  calendar_helper::Services services{*store, *application};
  return common::finish(calendar_helper::runCommand(common::commandLineWords(argc, argv), services));
}
