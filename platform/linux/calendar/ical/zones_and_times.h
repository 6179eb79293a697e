#pragma once

// Times of iCalendar values: naive wall-clock times, the zone they are read in, and instants.

#include <cstdint>
#include <string>

#include <libical/ical.h>

namespace orvane::calendar_ical {

/// A wall-clock time without a zone: days since 1970-01-01 × 86400 + seconds into the day.
using WallSeconds = int64_t;

constexpr int64_t kSecondsPerDay = 86400;

struct CivilDate {
  int64_t year;
  int month;  // 1 to 12
  int day;    // 1 to 31
};

int64_t daysFromCivil(int64_t year, int month, int day);
CivilDate civilFromDays(int64_t days);
/// 0 Sunday to 6 Saturday.
int weekdayOfDays(int64_t days);
int daysInMonth(int64_t year, int month);

/// Floor division for negative wall times.
inline int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

WallSeconds wallOf(const icaltimetype& time);
icaltimetype icalTimeOf(WallSeconds wall, bool isDate);

/// The zone a wall time is read in: a libical zone, or the user's local time (nullptr), which
/// follows TZ and /etc/localtime as the C library does.
using Zone = const icaltimezone*;

/// The year up to which the rules of a zone are expanded (by libical, or into the table of a zone
/// the process keeps: a database zone or a calendars' shared one); times from then on are
/// converted with the rules of an earlier year of the same kind (see instantOf).
constexpr int64_t kLastExpandedYear = 2100;

/// The instant (seconds since the epoch) of a wall time in a zone. A time that a change of clocks
/// repeats is the first of its two instants; one that it skips is read with the offset before
/// the change (RFC 5545, 3.3.5).
double instantOf(WallSeconds wall, Zone zone);
/// The wall time in a zone of an instant.
WallSeconds wallAt(double instant, Zone zone);

/// The folder of the system's time zone database: TZDIR when set, else /usr/share/zoneinfo.
std::string zoneDatabaseFolder();

/// The zone a TZID names, or none. Zones of the system's time zone database come first: their
/// rules are complete, where the VTIMEZONE blocks of many producers hold only today's rules.
/// Other names use the calendar's VTIMEZONE of that TZID, then the database zone of a Windows
/// zone name ("Pacific Standard Time", as Outlook and Exchange write them).
Zone zoneForTzid(const char* tzid, icalcomponent* calendar);

/// Where the values of one calendar object are read: its VTIMEZONEs, and the zone of its
/// floating times.
struct ZoneScope {
  icalcomponent* calendar = nullptr;  // the VCALENDAR, or none for a lone VEVENT
  Zone floating = nullptr;            // the zone of X-WR-TIMEZONE; none: local time
};

/// The scope of a VCALENDAR (or of a lone VEVENT). Calendar exports name the zone of their
/// floating times in X-WR-TIMEZONE, and the programs that import them read those times there.
ZoneScope zoneScopeOf(icalcomponent* calendar);

/// A DATE or DATE-TIME value and the zone it is read in.
struct ZonedTime {
  WallSeconds wall = 0;
  bool isDate = false;
  Zone zone = nullptr;
  bool floating = false;  // a DATE-TIME without UTC designator or TZID
};

/// A value of a property that may carry a TZID parameter (DTSTART, DTEND, RECURRENCE-ID,
/// EXDATE, RDATE): UTC when written with Z, the TZID's zone; floating times and unknown TZIDs
/// in the scope's floating zone; dates in local time.
ZonedTime zonedTimeOf(const icaltimetype& value, icalproperty* property, const ZoneScope& scope);

inline double instantOf(const ZonedTime& time) { return instantOf(time.wall, time.zone); }

}  // namespace orvane::calendar_ical
