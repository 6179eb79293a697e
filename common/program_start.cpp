// The start-up that both helper programs share, before they make anything.
#include "common/program_start.h"

#include <csignal>

#include "common/tz_variable.h"
#include "platform/diagnostics.h"

namespace orvane::common {

void startProgram() {
  silencePlatformDiagnostics();
  std::signal(SIGPIPE, SIG_IGN);
  useZoneOfTZ();
}

}  // namespace orvane::common
