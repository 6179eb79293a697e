// Database zones from their zone files (TZif, RFC 8536): the 64-bit transitions of a version 2 or
// later file (a version 1 file's 32-bit ones), and past the last of them the POSIX TZ rule of the
// file's footer. GLib's GTimeZone reads the same files, but offers no list of a zone's changes
// (only the interval an instant falls in), and reads a footer's rule wrongly where daylight saving
// time has a negative offset (Europe/Dublin's winter from 2038).
#include "platform/linux/calendar/ical/database_zone.h"

#include "platform/linux/support/regular_file.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace orvane::calendar_ical {

namespace {

// Zone files hold a few kilobytes.
constexpr std::size_t kMostZoneFileBytes = 1 << 20;
constexpr std::size_t kHeaderBytes = 44;
// A footer's rule is followed from this year at the earliest, whatever the file's last transition
// (zic writes one at -2^59 seconds into some files).
constexpr int64_t kFirstRuleYear = 1800;

uint32_t unsigned32(std::string_view bytes, std::size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

int64_t signed64(std::string_view bytes, std::size_t at) {
  const uint64_t high = unsigned32(bytes, at);
  return static_cast<int64_t>(high << 32 | unsigned32(bytes, at + 4));
}

/// The counts of a TZif header, and the size of the data block that follows it.
struct Header {
  char version = 0;
  std::size_t utIndicators = 0, standardIndicators = 0, leapSeconds = 0, transitions = 0, types = 0, characters = 0;

  std::size_t dataBytes(std::size_t timeBytes) const {
    return transitions * timeBytes + transitions + types * 6 + characters + leapSeconds * (timeBytes + 4) +
           standardIndicators + utIndicators;
  }
};

std::optional<Header> headerAt(std::string_view bytes, std::size_t at) {
  if (bytes.size() < at + kHeaderBytes || bytes.substr(at, 4) != "TZif") return std::nullopt;
  Header header;
  header.version = bytes[at + 4];
  std::size_t* const counts[] = {&header.utIndicators, &header.standardIndicators,
                                 &header.leapSeconds,  &header.transitions,
                                 &header.types,        &header.characters};
  for (std::size_t i = 0; i < 6; ++i) *counts[i] = unsigned32(bytes, at + 20 + 4 * i);
  if (header.types == 0) return std::nullopt;
  return header;
}

// The POSIX TZ rule of a footer ("CET-1CEST,M3.5.0,M10.5.0/3"): standard time, and daylight
// saving time from a day and time of the year to another.
struct DayOfYear {
  enum class Kind { julian, zeroBased, monthWeekDay } kind = Kind::monthWeekDay;
  int number = 0;                        // Jn: 1 to 365, Feb 29 never counted; n: 0 to 365
  int month = 0, week = 0, weekday = 0;  // Mm.w.d: the w-th (5: last) weekday d (0 Sunday) of month m
  int64_t time = 7200;                   // seconds after midnight, local time; may be negative or past 24 h
};

struct PosixRule {
  int standardOffset = 0;  // seconds east of UTC
  bool daylight = false;
  int daylightOffset = 0;
  DayOfYear start, end;  // start in standard time, end in daylight saving time
};

class RuleText {
 public:
  explicit RuleText(std::string_view text) : text_(text) {}

  bool atEnd() const { return at_ == text_.size(); }
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
    return false;
  }
  bool peekIsSign() const { return at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-'); }
  bool peekIsDigit() const { return at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; }

  /// A zone abbreviation: three or more letters, or any text within < and >.
  bool name() {
    if (take('<')) {
      const std::size_t close = text_.find('>', at_);
      if (close == std::string_view::npos) return false;
      at_ = close + 1;
      return true;
    }
    const std::size_t from = at_;
    while (at_ < text_.size() &&
           ((text_[at_] >= 'A' && text_[at_] <= 'Z') || (text_[at_] >= 'a' && text_[at_] <= 'z'))) {
      ++at_;
    }
    return at_ - from >= 3;
  }

  /// A number of up to `most`.
  bool number(int most, int& value) {
    if (!peekIsDigit()) return false;
    value = 0;
    while (peekIsDigit()) {
      value = value * 10 + (text_[at_++] - '0');
      if (value > most) return false;
    }
    return true;
  }

  /// [+-]hh[:mm[:ss]] in seconds, hours up to `mostHours`.
  bool duration(int mostHours, int64_t& seconds) {
    const bool negative = take('-');
    if (!negative) take('+');
    int hours = 0, minutes = 0, secs = 0;
    if (!number(mostHours, hours)) return false;
    if (take(':') && (!number(59, minutes) || (take(':') && !number(59, secs)))) return false;
    seconds = (negative ? -1 : 1) * (int64_t{hours} * 3600 + minutes * 60 + secs);
    return true;
  }

  bool day(DayOfYear& day) {
    if (take('M')) {
      day.kind = DayOfYear::Kind::monthWeekDay;
      if (!number(12, day.month) || day.month < 1 || !take('.') || !number(5, day.week) || day.week < 1 || !take('.') ||
          !number(6, day.weekday)) {
        return false;
      }
    } else if (take('J')) {
      day.kind = DayOfYear::Kind::julian;
      if (!number(365, day.number) || day.number < 1) return false;
    } else {
      day.kind = DayOfYear::Kind::zeroBased;
      if (!number(365, day.number)) return false;
    }
    // Times of day reach from -167 to 167 hours (RFC 8536, 3.3.1).
    return !take('/') || duration(167, day.time);
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

std::optional<PosixRule> posixRuleOf(std::string_view text) {
  RuleText rule(text);
  PosixRule parsed;
  int64_t offset = 0;
  // POSIX offsets count hours west of UTC.
  if (!rule.name() || !rule.duration(24, offset)) return std::nullopt;
  parsed.standardOffset = static_cast<int>(-offset);
  if (rule.atEnd()) return parsed;
  if (!rule.name()) return std::nullopt;
  parsed.daylight = true;
  parsed.daylightOffset = parsed.standardOffset + 3600;
  if (rule.peekIsSign() || rule.peekIsDigit()) {
    if (!rule.duration(24, offset)) return std::nullopt;
    parsed.daylightOffset = static_cast<int>(-offset);
  }
  if (!rule.take(',') || !rule.day(parsed.start) || !rule.take(',') || !rule.day(parsed.end) || !rule.atEnd()) {
    return std::nullopt;
  }
  return parsed;
}

/// The wall time at which `day` falls in `year`.
WallSeconds wallOfDay(const DayOfYear& day, int64_t year) {
  const int64_t january1 = daysFromCivil(year, 1, 1);
  int64_t days = 0;
  switch (day.kind) {
    case DayOfYear::Kind::julian:
      days = january1 + day.number - 1 + (day.number >= 60 && daysInMonth(year, 2) == 29 ? 1 : 0);
      break;
    case DayOfYear::Kind::zeroBased: days = january1 + day.number; break;
    case DayOfYear::Kind::monthWeekDay: {
      const int64_t first = daysFromCivil(year, day.month, 1);
      days = first + (day.weekday - weekdayOfDays(first) + 7) % 7 + int64_t{day.week - 1} * 7;
      while (days >= first + daysInMonth(year, day.month)) days -= 7;
      break;
    }
  }
  return days * kSecondsPerDay + day.time;
}

/// Appends a change of offset at `instant`, after those of the table: a change to the offset in
/// force is none, and a second change at one instant replaces the first.
void addChange(ZoneTable& table, int64_t instant, int offset) {
  if (!table.changes.empty() && instant <= table.changes.back()) {
    table.changes.pop_back();
    table.offsets.pop_back();
  }
  const int current = table.offsets.empty() ? table.offsetBefore : table.offsets.back();
  if (offset == current) return;
  table.changes.push_back(instant);
  table.offsets.push_back(offset);
}

}  // namespace

std::string zoneDatabaseFolder() {
  const char* folder = std::getenv("TZDIR");
  return folder && *folder ? folder : "/usr/share/zoneinfo";
}

std::optional<ZoneTable> databaseZoneTable(const std::string& name, int64_t endYear) {
  const std::optional<std::string> file =
      linux_support::readRegularFile(zoneDatabaseFolder() + "/" + name, kMostZoneFileBytes);
  if (!file) return std::nullopt;
  const std::string_view bytes = *file;
  std::optional<Header> header = headerAt(bytes, 0);
  if (!header) return std::nullopt;
  // A version 2 or later file repeats its data with 64-bit times after the 32-bit ones, and ends
  // with its footer.
  std::size_t at = kHeaderBytes;
  std::size_t timeBytes = 4;
  if (header->version >= '2') {
    at += header->dataBytes(4);
    header = headerAt(bytes, at);
    if (!header) return std::nullopt;
    at += kHeaderBytes;
    timeBytes = 8;
  }
  if (bytes.size() < at + header->dataBytes(timeBytes)) return std::nullopt;
  const std::size_t typeIndexes = at + header->transitions * timeBytes;
  const std::size_t types = typeIndexes + header->transitions;
  const auto offsetOfType = [&](std::size_t type) {
    return static_cast<int>(static_cast<int32_t>(unsigned32(bytes, types + 6 * type)));
  };
  ZoneTable table;
  // Before the first transition, the first type (RFC 8536, 3.2).
  table.offsetBefore = offsetOfType(0);
  const int64_t end = daysFromCivil(endYear, 1, 1) * kSecondsPerDay;
  int64_t last = INT64_MIN;
  for (std::size_t i = 0; i < header->transitions; ++i) {
    const int64_t instant =
        timeBytes == 8 ? signed64(bytes, at + 8 * i) : static_cast<int32_t>(unsigned32(bytes, at + 4 * i));
    const auto type = static_cast<unsigned char>(bytes[typeIndexes + i]);
    if (type >= header->types || instant <= last) return std::nullopt;
    last = instant;
    if (instant < end) addChange(table, instant, offsetOfType(type));
  }
  if (timeBytes == 4) return table;
  // The footer: the rule for the times after the last transition, between two newlines.
  const std::size_t footer = at + header->dataBytes(timeBytes);
  const std::size_t footerEnd = bytes.find('\n', footer + 1);
  if (bytes.size() <= footer || bytes[footer] != '\n' || footerEnd == std::string_view::npos) return table;
  const std::optional<PosixRule> rule = posixRuleOf(bytes.substr(footer + 1, footerEnd - footer - 1));
  if (!rule) return table;
  // A file without transitions follows its rule at all times; a valid file's last transition
  // agrees with its rule.
  if (header->transitions == 0) table.offsetBefore = rule->standardOffset;
  if (!rule->daylight) return table;
  // Each year's two changes after the last transition, from its year on (or the first the table
  // covers).
  const int64_t firstYear = header->transitions == 0
                                ? kFirstRuleYear
                                : std::max(kFirstRuleYear, civilFromDays(floorDiv(last, kSecondsPerDay)).year);
  for (int64_t year = firstYear; year < endYear; ++year) {
    std::array<std::pair<int64_t, int>, 2> changes = {
        std::pair{wallOfDay(rule->start, year) - rule->standardOffset, rule->daylightOffset},
        std::pair{wallOfDay(rule->end, year) - rule->daylightOffset, rule->standardOffset}};
    if (changes[1].first < changes[0].first) std::swap(changes[0], changes[1]);
    for (const auto& [instant, offset] : changes) {
      if (instant > last && instant < end) addChange(table, instant, offset);
    }
  }
  return table;
}

}  // namespace orvane::calendar_ical
