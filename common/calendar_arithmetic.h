#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::common {

// Moves of instants in the user's calendar and time zone (the process's default zone: TZ, or the
// system's). Done by the platform's calendar back end: ICU on Linux, Foundation on macOS.

enum class CalendarUnit {
  hour,  // absolute: 3,600 seconds, whatever changes of clocks lie between
  day,   // a calendar day: the same local time of day, so 23 or 25 hours across a change of clocks
};

/// How far from 1970 the calendars reach, each way (about 5.8 million years, ICU's range): both
/// back ends give no result beyond it, so that both answer alike.
inline constexpr double kCalendarReachSeconds = 1.8e14;

/// `instant` (seconds since the epoch) moved by `amount` units, or none when the calendar cannot
/// reach the result (beyond its range).
std::optional<double> movedInUserCalendar(double instant, CalendarUnit unit, int64_t amount);

/// The identifier of the process's default time zone ("Europe/Berlin").
std::string defaultTimeZoneIdentifier();

/// Makes the zone with this identifier the process's default; false, and nothing changed, when
/// the identifier names no zone. Tests use it to work in a chosen zone.
bool setDefaultTimeZone(std::string_view identifier);

}  // namespace orvane::common
