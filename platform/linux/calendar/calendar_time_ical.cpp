/*
 * Converts between civil dates, wall-clock seconds and instants. Wall seconds count from
 * 1970-01-01 00:00 in some zone's local time. Time zones resolve in a fixed order: UTC aliases
 * first, then the system database (cached per name), then the calendar's VTIMEZONEs. A null Zone
 * means the C library's local time, and instantOf and wallAt take that path through mktime and
 * localtime_r.
 */
#include "platform/linux/calendar/calendar_time_ical.h"
#include "platform/linux/calendar/ical_ptr.h"

#include <cmath>
#include <ctime>
#include <string>
#include <unordered_map>

#include <libical/icaltz-util.h>

// Civil-date arithmetic on the proleptic Gregorian calendar (the algorithms of H. Hinnant).
int64_t daysFromCivil(int64_t year, int month, int day) {
  // A year that starts in March puts the leap day last. Trace for 1970-01-01: year becomes 1969,
  // era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4*146097+135080-719468 gives 0.
  year -= month <= 2;
  const int64_t era = floorDiv(year, 400);
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

CivilDate civilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = floorDiv(days, 146097);
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  return {yearOfEra + era * 400 + (month <= 2), month, day};
}

int weekdayOfDays(int64_t days) {
  return static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
}

int daysInMonth(int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // February of a leap year has 29 days. Every other month comes from the table, with month 1..12
  // giving index 0..11.
  return month == 2 && leap ? 29 : kDays[(month - 1) % 12];
}

WallSeconds wallOf(const icaltimetype& time) {
  const int64_t days = daysFromCivil(time.year, time.month, time.day);
  // A DATE value has no time of day, so it maps to midnight of its day.
  if (time.is_date) return days * kSecondsPerDay;
  return days * kSecondsPerDay + time.hour * 3600 + time.minute * 60 + time.second;
}

icaltimetype icalTimeOf(WallSeconds wall, bool isDate) {
  // floorDiv keeps the time of day non-negative: wall -1 gives day -1 and 86399 seconds, which is
  // 23:59:59.
  const int64_t days = floorDiv(wall, kSecondsPerDay);
  const int64_t seconds = wall - days * kSecondsPerDay;
  const CivilDate date = civilFromDays(days);
  icaltimetype time = icaltime_null_time();
  time.year = static_cast<int>(date.year);
  time.month = date.month;
  time.day = date.day;
  if (isDate) {
    time.is_date = 1;
  } else {
    time.hour = static_cast<int>(seconds / 3600);
    time.minute = static_cast<int>(seconds / 60 % 60);
    time.second = static_cast<int>(seconds % 60);
  }
  return time;
}

namespace {

Zone utcZone() {
  static const Zone utc = icaltimezone_get_utc_timezone();
  return utc;
}

double localInstantOf(WallSeconds wall) {
  const icaltimetype t = icalTimeOf(wall, false);
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;  // the C library decides; a time in a spring gap moves forward
  return static_cast<double>(std::mktime(&tm));
}

WallSeconds localWallAt(double instant) {
  const std::time_t t = static_cast<std::time_t>(std::floor(instant));
  std::tm tm{};
  // If localtime_r fails, the instant's whole seconds are returned as if local time were UTC.
  if (!localtime_r(&t, &tm)) return static_cast<WallSeconds>(t);
  return daysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) * kSecondsPerDay +
         tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

bool isZoneName(const std::string& name) {
  // Only names of 1..64 characters are accepted, with no leading slash, no "..", and only letters,
  // digits, '/', '_', '-' and '+'.
  if (name.empty() || name.size() > 64 || name.front() == '/' || name.find("..") != std::string::npos) {
    return false;
  }
  for (const char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '/' || c == '_' || c == '-' || c == '+';
    if (!ok) return false;
  }
  return true;
}

/// A zone of the system's time zone database, looked up once per name for the whole process.
Zone databaseZone(const std::string& name) {
  // Lookups that fail are cached too, as nullptr, so a name that is not found is never looked up
  // again.
  static std::unordered_map<std::string, Zone> cache;
  if (const auto found = cache.find(name); found != cache.end()) return found->second;
  Zone zone = nullptr;
  if (isZoneName(name)) {
    zone = icaltimezone_get_builtin_timezone(name.c_str());
    // Names outside zone.tab (links such as US/Eastern) are read from the database directly;
    // the zone lives as long as the process, like the built-in ones.
    if (!zone) {
      if (IcalComponentPtr component{icaltzutil_fetch_timezone(name.c_str())}) {
        IcalTimezonePtr owned(icaltimezone_new());
        // On success the zone owns the component, and the process keeps the zone.
        if (icaltimezone_set_component(owned.get(), component.get())) {
          component.release();
          zone = owned.release();
        }
      }
    }
  }
  cache.emplace(name, zone);
  return zone;
}

}  // namespace

double instantOf(WallSeconds wall, Zone zone) {
  // UTC wall seconds already are the instant.
  if (zone == utcZone()) return static_cast<double>(wall);
  if (!zone) return localInstantOf(wall);
  icaltimetype time = icalTimeOf(wall, false);
  return static_cast<double>(icaltime_as_timet_with_zone(time, zone));
}

WallSeconds wallAt(double instant, Zone zone) {
  // Flooring maps -0.5 to -1, so fractions always move back to the second that holds the instant.
  const auto seconds = static_cast<WallSeconds>(std::floor(instant));
  if (zone == utcZone()) return seconds;
  if (!zone) return localWallAt(instant);
  icaltimetype time = icalTimeOf(seconds, false);
  // The UTC wall time is converted in place into the zone's wall time.
  icaltimezone_convert_time(&time, const_cast<icaltimezone*>(utcZone()), const_cast<icaltimezone*>(zone));
  return wallOf(time);
}

Zone zoneForTzid(const char* tzid, icalcomponent* calendar) {
  if (!tzid || !*tzid) return nullptr;
  std::string name(tzid);
  // Some producers prefix database names with a path of their own.
  if (const char* prefix = "/freeassociation.sourceforge.net/"; name.rfind(prefix, 0) == 0) {
    name.erase(0, std::char_traits<char>::length(prefix));
  }
  // These three names all resolve to the one UTC zone, which makes the pointer comparisons in
  // instantOf and wallAt hit the shortcut.
  if (name == "UTC" || name == "Etc/UTC" || name == "GMT") return utcZone();
  if (Zone zone = databaseZone(name)) return zone;
  // The calendar's VTIMEZONE is searched by the original tzid, with any path prefix still on it.
  if (calendar && icalcomponent_isa(calendar) == ICAL_VCALENDAR_COMPONENT) {
    if (Zone zone = icalcomponent_get_timezone(calendar, tzid)) return zone;
  }
  // An unknown zone gives nullptr, so the time is read as the C library's local time.
  return nullptr;
}

ZonedTime zonedTimeOf(const icaltimetype& value, icalproperty* property, icalcomponent* calendar) {
  ZonedTime time;
  time.wall = wallOf(value);
  time.isDate = value.is_date != 0;
  // A DATE value returns before any zone is set.
  if (time.isDate) return time;
  if (icaltime_is_utc(value)) {
    time.zone = utcZone();
    return time;
  }
  if (icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
    time.zone = zoneForTzid(icalparameter_get_tzid(tzid), calendar);
  }
  return time;
}
