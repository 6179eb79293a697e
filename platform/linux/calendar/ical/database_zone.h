#pragma once

// The table of a zone of the system's time zone database, as its zone file states it.

#include <optional>
#include <string>

#include "platform/linux/calendar/ical/zone_table.h"

namespace orvane::calendar_ical {

/// The changes before the year `endYear` of the zone file `name` in the database folder (a name
/// such as "Asia/Jerusalem"): the file's own transitions, then those of the rule at its end. None
/// when the database holds no such zone file.
std::optional<ZoneTable> databaseZoneTable(const std::string& name, int64_t endYear);

}  // namespace orvane::calendar_ical
