// Parses the bytes of a calendar text into libical components and its texts as written.
#include "platform/linux/calendar/ical/bytes_parser.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include <glib.h>

#include "common/command_line.h"
#include "platform/linux/calendar/ical/content_lines.h"
#include "platform/linux/calendar/ical/exact_copies.h"
#include "platform/linux/calendar/ical/zones_and_times.h"

namespace orvane::calendar_ical {

using namespace orvane;
using namespace orvane::common;

namespace {

// Real calendars nest three deep (VCALENDAR, VTIMEZONE, STANDARD); libical frees components
// recursively, so a file nested hundreds of thousands deep would exhaust the stack.
constexpr std::size_t kMaxDepth = 10;
// What libical is given of one file at most. Its lines hold times, rules and identifiers; its
// parser reads a line in pieces of 80 bytes and may look at all of it for each. It holds a
// few hundred bytes for each line it parses (an EXDATE value is a property of its own), so
// the lines bound its memory: an event with ten years of daily exceptions needs 3,650.
constexpr std::size_t kMaxLibicalLine = 16 << 10;
constexpr std::size_t kMaxLibicalLines = 200'000;
constexpr std::size_t kMaxLibicalBytes = 8 << 20;
// A change of a zone's offset costs libical about as much as ten occurrence steps.
constexpr int64_t kStepsPerZoneChange = 10;
// The clock is read after this many lines.
constexpr unsigned kLinesPerClockReading = 4096;
// Numbers each VEVENT for textsOf.
constexpr std::string_view kPartName = "X-ORVANE-PART";

enum class Kind { Calendar, Event, Timezone, Observance, Skipped };

struct Property {
  std::string_view name;
  bool once;   // only the first is kept, as libical's readers take the first
  bool split;  // a list of values, given to libical one value per line
};

// What the agenda reads of each component. SUMMARY, LOCATION and DESCRIPTION of a VEVENT are
// taken here; the RRULE of a STANDARD or DAYLIGHT is checked first (zoneRuleChanges).
constexpr Property kCalendarProperties[] = {{"X-WR-TIMEZONE", true, false}};
constexpr Property kEventProperties[] = {{"UID", true, false},
                                         {"DTSTART", true, false},
                                         {"DTEND", true, false},
                                         {"DURATION", true, false},
                                         {"RECURRENCE-ID", true, false},
                                         {"STATUS", true, false},
                                         {"SEQUENCE", true, false},
                                         {"LAST-MODIFIED", true, false},
                                         {"DTSTAMP", true, false},
                                         {"X-ORVANE-EXACT-DTSTART", true, false},
                                         {"X-ORVANE-EXACT-DTEND", true, false},
                                         {"RRULE", false, false},
                                         {"RDATE", false, true},
                                         {"EXDATE", false, true}};
constexpr Property kTimezoneProperties[] = {{"TZID", true, false}};
constexpr Property kObservanceProperties[] = {
    {"DTSTART", true, false}, {"TZOFFSETFROM", true, false}, {"TZOFFSETTO", true, false}, {"RDATE", false, true}};

constexpr std::string_view kTextNames[] = {"SUMMARY", "LOCATION", "DESCRIPTION"};

struct RawTexts {
  std::optional<std::string> values[3];
  std::optional<std::string> copies[3];
};

struct Observance {
  int64_t firstYear = 1;
  int64_t changes = 1;                                      // DTSTART
  std::optional<std::pair<std::string, std::string>> rule;  // its parameters and value
};

struct Open {
  Kind kind;
  std::string name;
  uint32_t seen = 0;  // the `once` properties already given
};

int64_t leadingYear(std::string_view value) {
  int64_t year = 1;
  if (value.size() >= 4) std::from_chars(value.data(), value.data() + 4, year);
  return year;
}

std::vector<std::string_view> splitOn(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

/// The changes of offset that the RRULE of a zone observance starting in `firstYear` makes,
/// when it is a plain yearly rule of the kind that zones use (a month, a weekday or a few days
/// of it, the time of day, an end); none for any other rule, which is then left out. libical
/// expands a zone's rules from their start up to the last year it converts (see instantOf).
std::optional<int64_t> zoneRuleChanges(std::string_view rule, int64_t firstYear) {
  bool yearly = false, byMonth = false, byDay = false, ordinal = false;
  // libical expands a few years past the one it is asked for.
  int64_t monthDays = 0, lastYear = kLastExpandedYear + 5, count = -1;
  for (const std::string_view part : splitOn(rule, ';')) {
    const std::size_t equals = part.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = part.substr(0, equals), value = part.substr(equals + 1);
    const std::size_t values = splitOn(value, ',').size();
    if (equalsIgnoringCase(key, "FREQ")) {
      yearly = equalsIgnoringCase(value, "YEARLY");
    } else if (equalsIgnoringCase(key, "INTERVAL")) {
      if (value != "1") return std::nullopt;
    } else if (equalsIgnoringCase(key, "BYMONTH")) {
      if (values != 1) return std::nullopt;
      byMonth = true;
    } else if (equalsIgnoringCase(key, "BYDAY")) {
      if (values != 1) return std::nullopt;
      byDay = true;
      ordinal = value.find_first_of("+-0123456789") != std::string_view::npos;
    } else if (equalsIgnoringCase(key, "BYMONTHDAY")) {
      if (values > 7) return std::nullopt;
      monthDays = static_cast<int64_t>(values);
    } else if (equalsIgnoringCase(key, "BYHOUR") || equalsIgnoringCase(key, "BYMINUTE") ||
               equalsIgnoringCase(key, "BYSECOND")) {
      // The time of day of the change (Lotus Notes names it); one change a day at most.
      if (values != 1) return std::nullopt;
    } else if (equalsIgnoringCase(key, "UNTIL")) {
      lastYear = std::min(lastYear, leadingYear(value));
    } else if (equalsIgnoringCase(key, "COUNT")) {
      std::from_chars(value.data(), value.data() + value.size(), count);
    } else if (!equalsIgnoringCase(key, "WKST")) {
      return std::nullopt;
    }
  }
  if (!yearly) return std::nullopt;
  const int64_t perMonth = monthDays > 0 ? monthDays : (byDay && !ordinal ? 5 : 1);
  const int64_t perYear = (byMonth ? 1 : 12) * perMonth;
  const int64_t changes = std::max<int64_t>(0, lastYear - firstYear + 1) * perYear;
  return count >= 0 ? std::min(changes, count) : changes;
}

std::string uppercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string validUTF8(std::string text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  return decodeUTF8Lossy(text);
}

/// Reads the lines of a file once and writes what libical is to parse of them.
class Scanner {
 public:
  explicit Scanner(FileBudget& budget) : budget_(budget) {}

  bool scan(std::string_view text) {
    UnfoldedLines lines(text);
    unsigned count = 0;
    while (const auto line = lines.next()) {
      if (++count % kLinesPerClockReading == 0 && std::chrono::steady_clock::now() > budget_.deadline) return false;
      const auto content = splitContentLine(*line);
      if (!content) continue;
      if (equalsIgnoringCase(content->name, "BEGIN")) {
        if (!begin(content->value)) return false;
      } else if (equalsIgnoringCase(content->name, "END")) {
        if (!end(content->value)) return false;
      } else if (!open_.empty() && !property(*content)) {
        return false;
      }
    }
    return true;
  }

  std::string libicalText;
  std::vector<EventTexts> texts;

 private:
  bool begin(std::string_view value) {
    if (open_.size() >= kMaxDepth) return false;
    const std::string name = uppercase(trimmedName(value));
    const Kind parent = open_.empty() ? Kind::Skipped : open_.back().kind;
    Kind kind = Kind::Skipped;
    if (open_.empty()) {
      if (name == "VCALENDAR") kind = Kind::Calendar;
      if (name == "VEVENT") kind = Kind::Event;
    } else if (parent == Kind::Calendar) {
      if (name == "VEVENT") kind = Kind::Event;
      if (name == "VTIMEZONE") kind = Kind::Timezone;
    } else if (parent == Kind::Timezone && (name == "STANDARD" || name == "DAYLIGHT")) {
      kind = Kind::Observance;
    }
    open_.push_back({kind, name});
    if (kind == Kind::Skipped) return true;
    if (!write("BEGIN", "", name)) return false;
    if (kind == Kind::Event) {
      // Events do not nest, so at most one is open.
      event_ = RawTexts{};
      if (!write(kPartName, "", std::to_string(texts.size()))) return false;
      texts.emplace_back();
    } else if (kind == Kind::Observance) {
      observance_ = Observance{};
    }
    return true;
  }

  bool end(std::string_view value) {
    const std::string name = uppercase(trimmedName(value));
    const auto match = std::find_if(open_.rbegin(), open_.rend(), [&](const Open& o) { return o.name == name; });
    if (match == open_.rend()) return true;  // an END without its BEGIN
    const auto count = static_cast<std::size_t>(match - open_.rbegin()) + 1;
    for (std::size_t i = 0; i < count; ++i) {
      const Open closed = std::move(open_.back());
      open_.pop_back();
      if (closed.kind == Kind::Skipped) continue;
      if (closed.kind == Kind::Event) finishEvent();
      if (closed.kind == Kind::Observance && !finishObservance()) return false;
      if (!write("END", "", closed.name)) return false;
    }
    return true;
  }

  bool property(const ContentLine& line) {
    Open& component = open_.back();
    switch (component.kind) {
      case Kind::Calendar: return forward(component, line, kCalendarProperties);
      case Kind::Timezone: return forward(component, line, kTimezoneProperties);
      case Kind::Event:
        if (captureText(line)) return true;
        return forward(component, line, kEventProperties);
      case Kind::Observance:
        if (equalsIgnoringCase(line.name, "DTSTART") && !(component.seen & 1u)) {  // the first DTSTART
          observance_.firstYear = leadingYear(line.value);
        } else if (equalsIgnoringCase(line.name, "RDATE")) {
          observance_.changes += static_cast<int64_t>(splitOn(line.value, ',').size());
        } else if (equalsIgnoringCase(line.name, "RRULE")) {
          if (!observance_.rule) observance_.rule.emplace(line.params, line.value);
          return true;
        }
        return forward(component, line, kObservanceProperties);
      case Kind::Skipped: return true;
    }
    return true;
  }

  /// Keeps the first SUMMARY, LOCATION and DESCRIPTION of a VEVENT and the first exact copy of each.
  bool captureText(const ContentLine& line) {
    RawTexts& raw = event_;
    for (std::size_t i = 0; i < std::size(kTextNames); ++i) {
      if (equalsIgnoringCase(line.name, kTextNames[i])) {
        if (!raw.values[i]) raw.values[i] = std::string(line.value);
        return true;
      }
      const std::string_view name = line.name;
      if (name.size() == kExactPrefix.size() + kTextNames[i].size() &&
          equalsIgnoringCase(name.substr(0, kExactPrefix.size()), kExactPrefix) &&
          equalsIgnoringCase(name.substr(kExactPrefix.size()), kTextNames[i])) {
        if (!raw.copies[i]) raw.copies[i] = std::string(line.value);
        return true;
      }
    }
    return false;
  }

  template <std::size_t N>
  bool forward(Open& component, const ContentLine& line, const Property (&known)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
      if (!equalsIgnoringCase(line.name, known[i].name)) continue;
      if (known[i].once) {
        if (component.seen & (1u << i)) return true;
        component.seen |= 1u << i;
      }
      const std::string name = uppercase(line.name);
      if (!known[i].split) return write(name, line.params, line.value);
      for (const std::string_view value : splitOn(line.value, ',')) {
        if (!write(name, line.params, value)) return false;
      }
      return true;
    }
    return true;
  }

  void finishEvent() {
    const RawTexts& raw = event_;
    EventTexts& out = texts.back();
    std::optional<std::string>* fields[] = {&out.summary, &out.location, &out.description};
    for (std::size_t i = 0; i < std::size(kTextNames); ++i) {
      std::optional<std::string> visible;
      if (raw.values[i]) visible = validUTF8(unescapedText(*raw.values[i]));
      *fields[i] = exactText(std::move(visible), raw.copies[i]);
    }
  }

  bool finishObservance() {
    int64_t changes = observance_.changes;
    if (observance_.rule) {
      const auto& [params, rule] = *observance_.rule;
      if (const auto ruleChanges = zoneRuleChanges(rule, observance_.firstYear)) {
        changes += *ruleChanges;
        if (!write("RRULE", params, rule)) return false;
      }
    }
    return budget_.spend(changes * kStepsPerZoneChange);
  }

  bool write(std::string_view name, std::string_view params, std::string_view value) {
    const std::size_t length = name.size() + params.size() + 1 + value.size();
    if (length > kMaxLibicalLine) return false;
    if (std::memchr(value.data(), '\0', value.size()) || std::memchr(params.data(), '\0', params.size())) return true;
    if (++lines_ > kMaxLibicalLines || libicalText.size() + length + 1 > kMaxLibicalBytes || !budget_.spend()) {
      return false;
    }
    libicalText.append(name).append(params).append(":").append(value).append("\n");
    return true;
  }

  static std::string_view trimmedName(std::string_view value) {
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    return value;
  }

  FileBudget& budget_;
  std::size_t lines_ = 0;
  std::vector<Open> open_;
  RawTexts event_;
  Observance observance_;
};

/// Gives libical its text one line at a time, in the pieces its parser asks for; libical's own
/// string reader looks for the end of the line anew for each piece of 80 bytes.
struct Feed {
  std::string_view text;
  std::size_t position = 0;
  std::chrono::steady_clock::time_point deadline;
  unsigned calls = 0;
  bool cut = false;
};

char* nextPiece(char* out, std::size_t size, void* data) {
  Feed& feed = *static_cast<Feed*>(data);
  if (feed.position >= feed.text.size() || size < 2) return nullptr;
  if (++feed.calls % kLinesPerClockReading == 0 && std::chrono::steady_clock::now() > feed.deadline) {
    feed.cut = true;
    return nullptr;
  }
  const char* begin = feed.text.data() + feed.position;
  const std::size_t room = std::min(size - 1, feed.text.size() - feed.position);
  const void* newline = std::memchr(begin, '\n', room);
  const std::size_t length = newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - begin) + 1 : room;
  std::memcpy(out, begin, length);
  out[length] = '\0';
  feed.position += length;
  return out;
}

}  // namespace

std::optional<ParsedCalendar> parseCalendarBytes(std::string_view text, FileBudget& budget) {
  Scanner scanner(budget);
  if (!scanner.scan(text)) return std::nullopt;
  Feed feed{scanner.libicalText, 0, budget.deadline};
  const IcalParserPtr parser(icalparser_new());
  if (!parser) return std::nullopt;
  icalparser_set_gen_data(parser.get(), &feed);
  IcalComponentPtr root(icalparser_parse(parser.get(), nextPiece));
  if (feed.cut || !root) return std::nullopt;
  return ParsedCalendar{std::move(root), std::move(scanner.texts)};
}

const EventTexts& textsOf(const ParsedCalendar& parsed, icalcomponent* vevent) {
  static const EventTexts none;
  for (icalproperty* x = icalcomponent_get_first_property(vevent, ICAL_X_PROPERTY); x;
       x = icalcomponent_get_next_property(vevent, ICAL_X_PROPERTY)) {
    const char* name = icalproperty_get_x_name(x);
    const char* value = icalproperty_get_x(x);
    if (!name || !value || kPartName != name) continue;
    std::size_t part = 0;
    const std::string_view digits(value);
    const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), part);
    if (read.ec == std::errc() && part < parsed.texts.size()) return parsed.texts[part];
    break;
  }
  return none;
}

}  // namespace orvane::calendar_ical
