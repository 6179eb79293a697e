// Wall times, zones and instants of iCalendar values: civil dates, zone lookup, conversions.
#include "platform/linux/calendar/ical/database_zone.h"
#include "platform/linux/calendar/ical/ical_ptr.h"
#include "platform/linux/calendar/ical/zone_table.h"
#include "platform/linux/calendar/ical/zones_and_times.h"

#include <array>
#include <atomic>
#include <cmath>
#include <ctime>
#include <string>
#include <string_view>
#include <mutex>
#include <unordered_map>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace orvane::calendar_ical {

// Civil-date arithmetic on the proleptic Gregorian calendar (the algorithms of H. Hinnant).
int64_t daysFromCivil(int64_t year, int month, int day) {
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
  return month == 2 && leap ? 29 : kDays[(month - 1) % 12];
}

WallSeconds wallOf(const icaltimetype& time) {
  const int64_t days = daysFromCivil(time.year, time.month, time.day);
  if (time.is_date) return days * kSecondsPerDay;
  return days * kSecondsPerDay + time.hour * 3600 + time.minute * 60 + time.second;
}

icaltimetype icalTimeOf(WallSeconds wall, bool isDate) {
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

WallSeconds localWallAt(double instant) {
  const std::time_t t = static_cast<std::time_t>(std::floor(instant));
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return static_cast<WallSeconds>(t);
  return daysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) * kSecondsPerDay + tm.tm_hour * 3600 +
         tm.tm_min * 60 + tm.tm_sec;
}

// Zone names are short: longer TZIDs are looked up nowhere, and the caches of lookups stop
// growing at this size, so a file of many made-up names costs no memory that stays.
constexpr std::size_t kMaxZoneName = 64;
constexpr std::size_t kMaxCachedNames = 4096;

bool isZoneName(const std::string& name) {
  if (name.empty() || name.size() > kMaxZoneName || name.front() == '/' || name.find("..") != std::string::npos) {
    return false;
  }
  for (const char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                    c == '_' || c == '-' || c == '+';
    if (!ok) return false;
  }
  return true;
}

// libical expands a zone's rules from their start up to the year it converts, and again from
// the start each time a later year is asked for. So every zone is expanded up to
// kLastExpandedYear when it is first used, and times of later years are converted in a year of
// the 28 before it that starts on the same weekday and has as many days (its dates fall on the
// same weekdays, so yearly rules give the same changes) and moved back. A zone is then expanded
// once, and its cost is known before reading: the reader counts it for each VTIMEZONE. The zones
// the process keeps (the database's, read from their zone files, and the calendars' shared ones)
// are made into tables instead, in microseconds, and converted the same way.
const int64_t kFoldFromDay = daysFromCivil(kLastExpandedYear, 1, 1);

/// The days by which a wall time on or after kFoldFromDay is moved into the years before it.
int64_t foldDays(int64_t day) {
  if (day < kFoldFromDay) return 0;
  const int64_t year = civilFromDays(day).year;
  const int64_t start = daysFromCivil(year, 1, 1);
  const auto leap = [](int64_t y) { return daysInMonth(y, 2) == 29; };
  for (int64_t y = kLastExpandedYear - 28; y < kLastExpandedYear; ++y) {
    const int64_t yearStart = daysFromCivil(y, 1, 1);
    if (leap(y) == leap(year) && weekdayOfDays(yearStart) == weekdayOfDays(start)) return start - yearStart;
  }
  return 0;  // the 28 years hold every kind of year
}

void expandOnce(Zone zone) {
  if (zone) wallAt(static_cast<double>((kFoldFromDay - 1) * kSecondsPerDay), zone);
}

// Files are read on several threads. Zones are looked up, loaded and expanded under this lock,
// so that a zone is shared only once expanded; libical itself locks its built-in zone table and a
// zone's changes while it converts a time.
std::recursive_mutex zoneLookups;

// The tables of the zones the process keeps (the database's, and the calendars' shared ones):
// added under the lock, read without it up to the count published after each one is in place.
constexpr std::size_t kMostZoneTables = 4096;
std::array<std::pair<Zone, const ZoneTable*>, kMostZoneTables> zoneTables;
std::atomic<std::size_t> zoneTableCount{0};

/// Converts `zone` with `table` from now on. Under the lock; false past the tables' room.
bool addZoneTable(Zone zone, ZoneTable table) {
  const std::size_t count = zoneTableCount.load(std::memory_order_relaxed);
  if (count >= kMostZoneTables) return false;
  zoneTables[count] = {zone, new ZoneTable(std::move(table))};  // kept for the process
  zoneTableCount.store(count + 1, std::memory_order_release);
  return true;
}

/// Converts a calendar's shared zone with a table of its changes; a zone whose VTIMEZONE the
/// table does not follow (or past the tables' room) is expanded by libical instead. Under the lock.
void prepareZone(Zone zone) {
  std::optional<ZoneTable> table =
      zoneTableOf(icaltimezone_get_component(const_cast<icaltimezone*>(zone)), kLastExpandedYear + 1);
  if (!table || !addZoneTable(zone, std::move(*table))) expandOnce(zone);
}

const ZoneTable* tableOf(Zone zone) {
  thread_local std::pair<Zone, const ZoneTable*> last{nullptr, nullptr};
  if (last.first == zone) return last.second;
  const std::size_t count = zoneTableCount.load(std::memory_order_acquire);
  for (std::size_t i = 0; i < count; ++i) {
    if (zoneTables[i].first == zone) {
      last = zoneTables[i];
      return last.second;
    }
  }
  return nullptr;
}

/// A zone of the system's time zone database, looked up once per name for the whole process.
Zone databaseZone(const std::string& name) {
  static std::unordered_map<std::string, Zone> cache;
  // Each thread keeps the zones it was given, so that it takes the lock once per zone.
  thread_local std::unordered_map<std::string, Zone> found;
  if (const auto known = found.find(name); known != found.end()) return known->second;
  if (!isZoneName(name)) return nullptr;
  const std::lock_guard lock(zoneLookups);
  if (const auto known = cache.find(name); known != cache.end()) {
    if (found.size() < kMaxCachedNames) found.emplace(name, known->second);
    return known->second;
  }
  // A database zone converts through the table of its zone file; the zone itself only stands for
  // that table, and lives as long as the process.
  Zone zone = nullptr;
  if (std::optional<ZoneTable> table = databaseZoneTable(name, kLastExpandedYear + 1)) {
    IcalTimezonePtr handle(icaltimezone_new());
    if (handle && addZoneTable(handle.get(), std::move(*table))) zone = handle.release();
  }
  // Every zone found is kept (the database holds under two thousand files); names that are none,
  // while there is room.
  if (zone || cache.size() < kMaxCachedNames) cache.emplace(name, zone);
  return zone;
}

/// The zone of a calendar's own VTIMEZONE as one shared by every calendar that holds the same
/// VTIMEZONE, text for text: exports repeat one block in each of their files (Outlook's start in
/// 1601, which makes libical's expansion of each costly). The shared zone is made from a copy of
/// the block and converts through a table, or is expanded once; once the shared ones fill their
/// room, the calendar's own zone is expanded for its file alone.
Zone sharedCalendarZone(Zone zone) {
  constexpr std::size_t kMostSharedZones = 64;
  constexpr std::size_t kMostSharedZoneText = 64 << 10;
  // The VTIMEZONE's text -> its zone; never destroyed, as the zones it holds live as long as the
  // process.
  static auto& shared = *new std::unordered_map<std::string, Zone>();
  icalcomponent* component = icaltimezone_get_component(const_cast<icaltimezone*>(zone));
  char* printed = component ? icalcomponent_as_ical_string_r(component) : nullptr;
  const std::string text = printed ? printed : "";
  icalmemory_free_buffer(printed);
  const std::lock_guard lock(zoneLookups);
  if (const auto found = shared.find(text); found != shared.end()) return found->second;
  if (text.empty() || text.size() > kMostSharedZoneText || shared.size() >= kMostSharedZones) {
    expandOnce(zone);
    return zone;
  }
  IcalComponentPtr copy(icalcomponent_new_clone(component));
  IcalTimezonePtr owned(icaltimezone_new());
  // On success the zone owns the copy, and the process keeps the zone.
  if (!copy || !owned || !icaltimezone_set_component(owned.get(), copy.get())) {
    expandOnce(zone);
    return zone;
  }
  copy.release();
  Zone made = owned.release();
  prepareZone(made);
  shared.emplace(text, made);
  return made;
}

/// The database zone of a Windows zone name, through ICU's mapping of Windows zones.
Zone windowsZone(const std::string& name) {
  static std::unordered_map<std::string, Zone> cache;
  // Producers differ in the spaces and quotes around the name and between its words.
  std::string plain;
  for (const char c : name) {
    if (c == '"') continue;
    if (c == ' ' || c == '\t') {
      if (!plain.empty() && plain.back() != ' ') plain += ' ';
    } else {
      plain += c;
    }
  }
  if (!plain.empty() && plain.back() == ' ') plain.pop_back();
  if (plain.empty() || plain.size() > kMaxZoneName) return nullptr;
  const std::lock_guard lock(zoneLookups);
  if (const auto found = cache.find(plain); found != cache.end()) return found->second;
  Zone zone = nullptr;
  icu::UnicodeString id;
  UErrorCode status = U_ZERO_ERROR;
  icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(plain), nullptr, id, status);
  if (U_SUCCESS(status) && !id.isEmpty()) {
    std::string databaseName;
    id.toUTF8String(databaseName);
    zone = databaseZone(databaseName);
  }
  if (zone || cache.size() < kMaxCachedNames) cache.emplace(plain, zone);
  return zone;
}

}  // namespace

double instantOf(WallSeconds wall, Zone zone) {
  if (zone == utcZone()) return static_cast<double>(wall);
  // A wall time in a fold is the first of its two instants, and one in a gap is read with the
  // offset before the gap (RFC 5545, 3.3.5). The offsets a day before and after it are the only
  // ones it can have, as zones change their offset at most once a day.
  const auto offsetAt = [zone](double instant) { return static_cast<double>(wallAt(instant, zone)) - instant; };
  const auto wallSeconds = static_cast<double>(wall);
  const double before = wallSeconds - offsetAt(wallSeconds - kSecondsPerDay);
  if (wallAt(before, zone) == wall) return before;
  const double after = wallSeconds - offsetAt(wallSeconds + kSecondsPerDay);
  if (wallAt(after, zone) == wall) return after;
  return before;
}

WallSeconds wallAt(double instant, Zone zone) {
  const auto seconds = static_cast<WallSeconds>(std::floor(instant));
  if (zone == utcZone()) return seconds;
  if (!zone) return localWallAt(instant);
  const WallSeconds shift = foldDays(floorDiv(seconds, kSecondsPerDay)) * kSecondsPerDay;
  if (const ZoneTable* table = tableOf(zone)) return wallIn(*table, seconds - shift) + shift;
  icaltimetype time = icalTimeOf(seconds - shift, false);
  icaltimezone_convert_time(&time, const_cast<icaltimezone*>(utcZone()), const_cast<icaltimezone*>(zone));
  return wallOf(time) + shift;
}

Zone zoneForTzid(const char* tzid, icalcomponent* calendar) {
  if (!tzid || !*tzid) return nullptr;
  std::string name(tzid);
  // Some producers prefix database names with a path of their own.
  if (const char* prefix = "/freeassociation.sourceforge.net/"; name.rfind(prefix, 0) == 0) {
    name.erase(0, std::char_traits<char>::length(prefix));
  }
  if (name == "UTC" || name == "Etc/UTC" || name == "GMT") return utcZone();
  if (Zone zone = databaseZone(name)) return zone;
  if (calendar && icalcomponent_isa(calendar) == ICAL_VCALENDAR_COMPONENT) {
    // libical drops the white space at the start of a VTIMEZONE's TZID but keeps it in a TZID
    // parameter: Exchange's "TZID: 1" is the zone of "TZID= 1".
    const std::size_t first = name.find_first_not_of(" \t");
    Zone zone = icalcomponent_get_timezone(calendar, tzid);
    if (!zone && first != 0 && first != std::string::npos) {
      zone = icalcomponent_get_timezone(calendar, name.c_str() + first);
    }
    if (zone) return sharedCalendarZone(zone);
  }
  return windowsZone(name);
}

ZoneScope zoneScopeOf(icalcomponent* calendar) {
  ZoneScope scope;
  if (!calendar || icalcomponent_isa(calendar) != ICAL_VCALENDAR_COMPONENT) return scope;
  scope.calendar = calendar;
  for (icalproperty* x = icalcomponent_get_first_property(calendar, ICAL_X_PROPERTY); x;
       x = icalcomponent_get_next_property(calendar, ICAL_X_PROPERTY)) {
    const char* name = icalproperty_get_x_name(x);
    if (!name || std::string_view(name) != "X-WR-TIMEZONE") continue;
    // With a VALUE parameter (Apple iCal writes VALUE=TEXT) libical holds a value of that type.
    const icalvalue* value = icalproperty_get_value(x);
    const bool text = value && icalvalue_isa(value) == ICAL_TEXT_VALUE;
    scope.floating = zoneForTzid(text ? icalvalue_get_text(value) : icalproperty_get_x(x), calendar);
    break;
  }
  return scope;
}

ZonedTime zonedTimeOf(const icaltimetype& value, icalproperty* property, const ZoneScope& scope) {
  ZonedTime time;
  time.wall = wallOf(value);
  time.isDate = value.is_date != 0;
  if (time.isDate) return time;
  if (icaltime_is_utc(value)) {
    time.zone = utcZone();
    return time;
  }
  if (icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
    time.zone = zoneForTzid(icalparameter_get_tzid(tzid), scope.calendar);
  } else {
    time.floating = true;
  }
  if (!time.zone) time.zone = scope.floating;
  return time;
}

}  // namespace orvane::calendar_ical
