#pragma once

// A zone's changes of UTC offset as a table, made from a calendar's VTIMEZONE here, or from a zone
// file of the time zone database (database_zone.h): the zones the process keeps (the database's,
// and the calendars' shared ones) are converted with it rather than by libical, whose expansion of their rules costs
// in proportion to their changes (a century of daylight saving time, or Outlook's rules from 1601).

#include <cstdint>
#include <optional>
#include <vector>

#include <libical/ical.h>

#include "platform/linux/calendar/ical/zones_and_times.h"

namespace orvane::calendar_ical {

struct ZoneTable {
  std::vector<int64_t> changes;  // instants (seconds since the epoch), ascending
  std::vector<int> offsets;      // the UTC offset from changes[i] on, in seconds
  int offsetBefore = 0;          // the offset before the first change
};

/// The table of a VTIMEZONE's changes before the year `endYear`, or none when the VTIMEZONE holds
/// what the table does not follow (rules other than the yearly ones of the time zone database,
/// local UNTIL times, periods); libical converts those zones.
std::optional<ZoneTable> zoneTableOf(icalcomponent* vtimezone, int64_t endYear);

/// The wall time in the zone of an instant (seconds since the epoch).
WallSeconds wallIn(const ZoneTable& table, int64_t instant);

}  // namespace orvane::calendar_ical
