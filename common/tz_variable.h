#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::common {

// The TZ variable, read alike on every system. ICU (Linux) and Foundation (macOS) read it
// differently: Foundation takes "EST" as an abbreviation (New York's zone, with daylight saving
// time) where ICU takes the zone EST (a fixed -05:00), and does not drop a leading ':'. So each
// program reads TZ once at start-up, as ICU reads it, and makes the zone it names the process's
// default zone (setDefaultTimeZone).

/// The zone that a TZ value names, as ICU takes it: a leading ':' and a "posix/" or "right/"
/// prefix dropped, and a path into a zoneinfo folder read as the zone's name
/// ("/usr/share/zoneinfo/Europe/Berlin"); ICU's three-letter zone names (its legacy abbreviations)
/// as the zones they stand for, named by a zone name that no abbreviation table holds ("EST":
/// "Etc/GMT+5", "PST": "America/Los_Angeles"); none for an empty value or a POSIX rule (digits or
/// a ',', as in "CET-1CEST,M3.5.0,M10.5.0/3"), which each system reads its own way. A name that
/// neither this nor the back end knows changes nothing either.
std::optional<std::string> zoneNamedByTZ(std::string_view value);

/// Makes the zone that TZ names the default zone, when TZ is set and names one; else changes nothing.
void useZoneOfTZ();

}  // namespace orvane::common
