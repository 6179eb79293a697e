#pragma once

namespace orvane::common {

/// The first thing each program's main does: the platform libraries' own messages silenced, so
/// that standard error carries nothing but the program's own lines, and SIGPIPE ignored, so that
/// a host that closed its end of the pipe is a failed write (see finish) rather than a signal;
/// and the zone that TZ names made the default zone, alike on every system (useZoneOfTZ).
void startProgram();

}  // namespace orvane::common
