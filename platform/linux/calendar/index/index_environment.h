#pragma once

// What the events read from a calendar file depend on besides the file itself.

#include <string>

namespace orvane::calendar_index {

/// A text that changes whenever the same file could read differently: another build of the
/// program or of libical, another time zone for the user (dates and floating times are local
/// time), or another version of the system's time zone database (zone names resolve there).
std::string calendarIndexEnvironment();

}  // namespace orvane::calendar_index
