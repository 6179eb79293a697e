#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "location-helper/commands.h"
#include "location-helper/locator.h"
#include "location-helper/output.h"
#include "platform/diagnostics.h"

namespace {

// The process-wide values: set once at start, kept until the process ends.
std::string command;
std::unique_ptr<Locator> locator;

}  // namespace

int main(int argc, char** argv) {
  silencePlatformDiagnostics();
  std::signal(SIGPIPE, SIG_IGN);  // a host that closed its end is a failed write, not a signal
  const std::vector<std::string> args = commandLineWords(argc, argv);
  command = args.empty() ? "current" : args[0];
  locator = std::make_unique<Locator>(makeLocationManager(), makeGeocoder);
  // Every answer exits 0, whatever it reports; only a payload that never reached the host is a
  // failure of the program itself.
  return emit(commandPayload(command, *locator)) ? 0 : 1;
}
