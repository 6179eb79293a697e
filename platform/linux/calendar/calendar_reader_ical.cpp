// Reading the calendar root: one folder per calendar, one .ics file per item.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

#include <libical/ical.h>

#include "common/command_line.h"
#include "platform/linux/calendar/ical_ptr.h"
#include "platform/linux/calendar/calendar_series_ical.h"
#include "platform/linux/calendar/calendar_folders.h"
#include "platform/linux/calendar/calendar_reader_ical.h"
#include "platform/linux/calendar/calendar_text_ical.h"
#include "platform/linux/support/posix_handles.h"
#include "platform/linux/support/regular_file.h"

namespace {

// What one file may cost. A single item is small; files above this size (a whole calendar's
// export with large attachments) are skipped rather than held in memory several times over.
constexpr std::size_t kMaxFileBytes = 64 << 20;
// Occurrence steps per file: a rule that runs without end at a high frequency stops here. A real
// series never comes near it: rules without COUNT are expanded from the window on, and those
// with COUNT only up to the window's end.
constexpr int64_t kStepsPerFile = 2'000'000;
// Occurrences kept per file near the window: more than a series every 20 minutes for four years.
constexpr int64_t kOccurrencesPerFile = 100'000;
constexpr auto kTimePerFile = std::chrono::seconds(2);
// Longer windows are cut to their first four years, as the platform's calendar store does.
constexpr double kMaxWindowSeconds = 1461.0 * 86400;

std::vector<std::string> sortedEntries(const std::string& folder) {
  std::vector<std::string> names;
  const DirPtr dir(::opendir(folder.c_str()));
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool isFolder(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isASCII(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

/// A text property as valid UTF-8; files in other encodings get U+FFFD for what is not UTF-8.
std::optional<std::string> textOf(icalcomponent* component, icalproperty_kind kind) {
  icalproperty* property = icalcomponent_get_first_property(component, kind);
  if (!property) return std::nullopt;
  const icalvalue* value = icalproperty_get_value(property);
  if (!value || icalvalue_isa(value) != ICAL_TEXT_VALUE) return std::nullopt;
  const char* text = icalvalue_get_text(value);
  if (!text) return std::nullopt;
  const std::string_view view(text);
  return isASCII(view) ? std::string(view) : decodeUTF8Lossy(view);
}

struct Series {
  icalcomponent* master = nullptr;
  std::vector<icalcomponent*> overrides;
};

/// The VEVENTs of one calendar object grouped into series by UID, in file order. Events without
/// a UID take the file's name.
void readCalendarObject(icalcomponent* calendar, const std::string& fallbackUid, const std::string& calendarTitle,
                        const Window& window, ExpansionBudget& budget, std::vector<CalendarEvent>& out) {
  std::vector<icalcomponent*> vevents;
  if (icalcomponent_isa(calendar) == ICAL_VEVENT_COMPONENT) {
    vevents.push_back(calendar);
  } else {
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
      vevents.push_back(c);
    }
  }

  std::vector<std::pair<std::string, Series>> series;
  std::unordered_map<std::string, std::size_t> byUid;
  for (icalcomponent* vevent : vevents) {
    restoreExactTexts(vevent);
    const char* uidText = icalcomponent_get_uid(vevent);
    std::string uid = uidText && *uidText ? std::string(uidText) : fallbackUid;
    if (!isASCII(uid)) uid = decodeUTF8Lossy(uid);
    const bool isOverride = icalcomponent_get_first_property(vevent, ICAL_RECURRENCEID_PROPERTY) != nullptr;
    auto found = byUid.find(uid);
    if (found == byUid.end() || (!isOverride && series[found->second].second.master)) {
      // A second master under one UID is an event of its own.
      found = byUid.insert_or_assign(uid, series.size()).first;
      series.emplace_back(uid, Series{});
    }
    Series& entry = series[found->second].second;
    if (isOverride) {
      entry.overrides.push_back(vevent);
    } else {
      entry.master = vevent;
    }
  }

  std::vector<Occurrence> occurrences;
  for (const auto& [uid, entry] : series) {
    occurrences.clear();
    expandSeries(entry.master, entry.overrides, calendar, window, budget, occurrences);
    for (const Occurrence& occurrence : occurrences) {
      CalendarEvent event;
      event.eventIdentifier = uid;
      event.calendarItemIdentifier = uid;
      event.title = textOf(occurrence.source, ICAL_SUMMARY_PROPERTY);
      event.startDate = occurrence.start;
      event.endDate = occurrence.end;
      event.isAllDay = occurrence.allDay;
      event.calendarTitle = calendarTitle;
      event.location = textOf(occurrence.source, ICAL_LOCATION_PROPERTY);
      event.notes = textOf(occurrence.source, ICAL_DESCRIPTION_PROPERTY);
      out.push_back(std::move(event));
    }
  }
}

void configureLibical() {
  static const bool once = [] {
    icalerror_set_errors_are_fatal(0);  // bad input must never abort the process
    return true;
  }();
  (void)once;
}

Window windowOf(double start, double end) {
  return {start, end - start > kMaxWindowSeconds ? start + kMaxWindowSeconds : end};
}

void readFile(const std::string& path, const std::string& calendarTitle, const Window& window,
              std::vector<CalendarEvent>& out) {
  const auto bytes = readRegularFile(path, kMaxFileBytes);
  if (!bytes) return;
  configureLibical();
  const IcalComponentPtr root(icalparser_parse_string(bytes->c_str()));
  if (!root) return;

  std::string stem = path.substr(path.find_last_of('/') + 1);
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".ics") == 0) stem.resize(stem.size() - 4);
  if (!isASCII(stem)) stem = decodeUTF8Lossy(stem);

  ExpansionBudget budget{kStepsPerFile, kOccurrencesPerFile, std::chrono::steady_clock::now() + kTimePerFile};
  const icalcomponent_kind kind = icalcomponent_isa(root.get());
  if (kind == ICAL_VCALENDAR_COMPONENT || kind == ICAL_VEVENT_COMPONENT) {
    readCalendarObject(root.get(), stem, calendarTitle, window, budget, out);
  } else if (kind == ICAL_XROOT_COMPONENT) {
    // Several calendar objects in one file.
    std::vector<icalcomponent*> calendars;
    for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
      calendars.push_back(c);
    }
    for (icalcomponent* c : calendars) readCalendarObject(c, stem, calendarTitle, window, budget, out);
  }
}

}  // namespace

std::vector<CalendarEvent> readCalendarFile(const std::string& path, const std::string& calendarTitle,
                                            double start, double end) {
  std::vector<CalendarEvent> events;
  const Window window = windowOf(start, end);
  if (window.end >= window.start) readFile(path, calendarTitle, window, events);
  return events;
}

std::vector<CalendarEvent> readCalendarEvents(const std::string& root, double start, double end) {
  std::vector<CalendarEvent> events;
  const Window window = windowOf(start, end);
  if (window.end < window.start) return events;
  for (const std::string& name : sortedEntries(root)) {
    const std::string folder = root + "/" + name;
    if (name.front() == '.' || !isFolder(folder)) continue;
    const std::string title = calendarTitleOf(folder);
    for (const std::string& file : sortedEntries(folder)) {
      if (file.size() <= 4 || file.compare(file.size() - 4, 4, ".ics") != 0) continue;
      readFile(folder + "/" + file, title, window, events);
    }
  }
  return events;
}
