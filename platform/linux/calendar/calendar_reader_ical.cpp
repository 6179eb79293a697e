// Reading the calendar root: one folder per calendar, one .ics file per item.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <libical/ical.h>

#include "common/command_line.h"
#include "common/text.h"
#include "platform/linux/calendar/ical_ptr.h"
#include "platform/linux/calendar/calendar_series_ical.h"
#include "platform/linux/calendar/calendar_folders.h"
#include "platform/linux/calendar/calendar_index_walk.h"
#include "platform/linux/calendar/calendar_parser_ical.h"
#include "platform/linux/calendar/calendar_read_pool.h"
#include "platform/linux/calendar/calendar_reader_ical.h"
#include "platform/linux/support/regular_file.h"

namespace {

// Steps per file: lines given to libical, zone changes it will expand, and recurrence steps. A
// rule that runs without end at a high frequency stops here; a real series never comes near it,
// as rules without COUNT are expanded from the window on, and those with COUNT only up to the
// window's end.
constexpr int64_t kStepsPerFile = 2'000'000;
// Occurrences kept per file near the window: more than a series every 20 minutes for four years.
constexpr int64_t kOccurrencesPerFile = 100'000;
// What a whole listing may cost: files past its time are skipped, and what was read is listed,
// so that no calendar root keeps `events` busy for more than 10 s. The bytes of the events kept
// bound its memory: the agenda holds each event a few times over while it sorts, merges and
// writes them.
constexpr auto kTimePerListing = std::chrono::seconds(8);
constexpr int64_t kEventBytesPerListing = 16 << 20;
// Files larger than this are parsed one at a time.
constexpr std::size_t kLargeFileBytes = 1 << 20;
// Longer windows are cut to their first four years, as the platform's calendar store does.
constexpr double kMaxWindowSeconds = 1461.0 * 86400;

// A listing shows notes up to their 400th character (user-perceived); one more tells that they go
// on. Notes are given that far, so that no listing holds or keeps more of them.
constexpr std::size_t kListedNotesCharacters = 401;
// The characters are counted in a head of the notes of this many bytes, where it holds them all.
constexpr std::size_t kListedNotesHeadBytes = 64 << 10;

/// The first kListedNotesCharacters characters of the notes, or all of them.
std::optional<std::string> listedNotes(const std::optional<std::string>& notes) {
  if (!notes || notes->size() <= kListedNotesCharacters) return notes;
  // A character ends where the text before it and the code point after it say, so a head that
  // holds more characters than wanted has the same first ones as the whole notes.
  std::size_t headBytes = std::min(notes->size(), kListedNotesHeadBytes);
  while (headBytes < notes->size() && (static_cast<unsigned char>((*notes)[headBytes]) & 0xc0) == 0x80) --headBytes;
  const std::string_view head = std::string_view(*notes).substr(0, headBytes);
  std::string listed = prefixCharacters(head, kListedNotesCharacters);
  if (listed.size() < head.size() || head.size() == notes->size()) return listed;
  return prefixCharacters(*notes, kListedNotesCharacters);
}

bool isASCII(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

struct Series {
  icalcomponent* master = nullptr;
  std::vector<icalcomponent*> overrides;
};

int64_t bytesOf(const std::optional<std::string>& text) { return text ? static_cast<int64_t>(text->size()) : 0; }

/// The VEVENTs of one calendar object grouped into series by UID, in file order. Events without
/// a UID take the file's name. Of several masters of one UID (a program that appends new
/// versions), the latest version counts, and every override belongs to it.
void readCalendarObject(const ParsedCalendar& parsed, icalcomponent* calendar, const std::string& fallbackUid,
                        const std::string& calendarTitle, const Window& window, FileBudget& budget,
                        ListingBudget& listing, std::vector<CalendarEvent>& out) {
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
    const char* uidText = icalcomponent_get_uid(vevent);
    const bool hasUid = uidText && *uidText;
    std::string uid = hasUid ? std::string(uidText) : fallbackUid;
    if (!isASCII(uid)) uid = decodeUTF8Lossy(uid);
    const bool isOverride = icalcomponent_get_first_property(vevent, ICAL_RECURRENCEID_PROPERTY) != nullptr;
    // Events without a UID are each a series of their own.
    std::size_t index = series.size();
    if (const auto found = hasUid ? byUid.find(uid) : byUid.end(); found != byUid.end()) {
      index = found->second;
    } else {
      if (hasUid) byUid.emplace(uid, index);
      series.emplace_back(uid, Series{});
    }
    Series& entry = series[index].second;
    if (isOverride) {
      entry.overrides.push_back(vevent);
    } else if (!entry.master || supersedes(vevent, entry.master)) {
      entry.master = vevent;
    }
  }

  const ZoneScope scope = zoneScopeOf(calendar);
  std::vector<Occurrence> occurrences;
  std::unordered_map<const EventTexts*, std::optional<std::string>> notesOf;
  for (const auto& [uid, entry] : series) {
    if (!budget.spend()) return;
    occurrences.clear();
    expandSeries(entry.master, entry.overrides, scope, window, budget, occurrences);
    for (const Occurrence& occurrence : occurrences) {
      const EventTexts& texts = textsOf(parsed, occurrence.source);
      CalendarEvent event;
      event.eventIdentifier = uid;
      event.calendarItemIdentifier = uid;
      event.title = texts.summary;
      event.startDate = occurrence.start;
      event.endDate = occurrence.end;
      event.isAllDay = occurrence.allDay;
      event.calendarTitle = calendarTitle;
      event.location = texts.location;
      auto notes = notesOf.find(&texts);
      if (notes == notesOf.end()) notes = notesOf.emplace(&texts, listedNotes(texts.description)).first;
      event.notes = notes->second;
      listing.eventBytes -= listedBytesOf(event);
      if (listing.eventBytes < 0) return;
      out.push_back(std::move(event));
    }
  }
}

void configureLibical() {
  static const bool once = [] {
    icalerror_set_errors_are_fatal(0);  // bad input must never abort the process
    // libical makes its UTC zone on first use, unguarded: made here, before any thread shares it.
    icaltimezone_get_utc_timezone();
    return true;
  }();
  (void)once;
}

Window windowOf(double start, double end) {
  return {start, end - start > kMaxWindowSeconds ? start + kMaxWindowSeconds : end};
}

/// How a read with `budget` ended; the clock comes first, as a step budget that the clock cut
/// shows as spent.
FileEnd endOf(const FileBudget& budget, const ListingBudget& listing, bool parsed) {
  if (std::chrono::steady_clock::now() > budget.deadline) return FileEnd::outOfTime;
  if (!parsed) return budget.spent() ? FileEnd::refused : FileEnd::complete;
  return budget.spent() || budget.occurrences < 0 || listing.eventBytes < 0 ? FileEnd::outOfSteps : FileEnd::complete;
}

/// The events of the file at `path` that overlap `window`, from its bytes.
FileEnd readBytes(std::string_view bytes, const std::string& path, const std::string& calendarTitle,
                  const Window& window, ListingBudget& listing, std::vector<CalendarEvent>& out) {
  if (listing.spent()) return listing.eventBytes < 0 ? FileEnd::outOfSteps : FileEnd::outOfTime;
  // Files larger than most are parsed one at a time, whatever the number of workers, so that the
  // memory of a listing stays near that of one parse.
  static std::mutex largeFiles;
  std::unique_lock oneLargeFile(largeFiles, std::defer_lock);
  if (bytes.size() > kLargeFileBytes) oneLargeFile.lock();
  FileBudget budget{kStepsPerFile, kOccurrencesPerFile,
                    std::min(std::chrono::steady_clock::now() + kTimePerCalendarFile, listing.deadline)};
  configureLibical();
  std::optional<ParsedCalendar> parsed = parseCalendarText(bytes, budget);
  if (!parsed) return endOf(budget, listing, false);

  std::string stem = path.substr(path.find_last_of('/') + 1);
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".ics") == 0) stem.resize(stem.size() - 4);
  if (!isASCII(stem)) stem = decodeUTF8Lossy(stem);

  icalcomponent* root = parsed->root.get();
  const icalcomponent_kind kind = icalcomponent_isa(root);
  if (kind == ICAL_VCALENDAR_COMPONENT || kind == ICAL_VEVENT_COMPONENT) {
    readCalendarObject(*parsed, root, stem, calendarTitle, window, budget, listing, out);
  } else if (kind == ICAL_XROOT_COMPONENT) {
    // Several calendar objects in one file.
    std::vector<icalcomponent*> calendars;
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT)) {
      calendars.push_back(c);
    }
    for (icalcomponent* c : calendars)
      readCalendarObject(*parsed, c, stem, calendarTitle, window, budget, listing, out);
  }
  return endOf(budget, listing, true);
}

FileEnd readFile(const std::string& path, const std::string& calendarTitle, const Window& window,
                 ListingBudget& listing, std::vector<CalendarEvent>& out) {
  if (listing.spent()) return listing.eventBytes < 0 ? FileEnd::outOfSteps : FileEnd::outOfTime;
  const auto bytes = readRegularFile(path, kMaxCalendarFileBytes);
  if (!bytes) return FileEnd::complete;
  return readBytes(*bytes, path, calendarTitle, window, listing, out);
}

}  // namespace

int64_t listedBytesOf(const CalendarEvent& event) {
  return static_cast<int64_t>(sizeof event) + bytesOf(event.eventIdentifier) +
         static_cast<int64_t>(event.calendarItemIdentifier.size()) + bytesOf(event.title) +
         bytesOf(event.calendarTitle) + bytesOf(event.location) + bytesOf(event.notes);
}

bool chargeListing(ListingBudget& listing, std::vector<CalendarEvent>& events) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    listing.eventBytes -= listedBytesOf(events[i]);
    if (listing.eventBytes < 0) {
      events.resize(i);
      return false;
    }
  }
  return listing.eventBytes >= 0;
}

ListingBudget::ListingBudget()
    : deadline(std::chrono::steady_clock::now() + kTimePerListing), eventBytes(kEventBytesPerListing) {}

bool ListingBudget::spent() const { return eventBytes < 0 || std::chrono::steady_clock::now() > deadline; }

std::vector<CalendarEvent> readCalendarFile(const std::string& path, const std::string& calendarTitle, double start,
                                            double end) {
  ListingBudget listing;
  return readCalendarFile(path, calendarTitle, start, end, listing);
}

std::vector<CalendarEvent> readCalendarFile(const std::string& path, const std::string& calendarTitle, double start,
                                            double end, ListingBudget& listing) {
  std::vector<CalendarEvent> events;
  const Window window = windowOf(start, end);
  if (window.end >= window.start) readFile(path, calendarTitle, window, listing, events);
  return events;
}

std::vector<CalendarEvent> readCalendarEvents(const std::string& root, double start, double end, int workers) {
  std::vector<CalendarEvent> events;
  const Window window = windowOf(start, end);
  if (window.end < window.start) return events;
  struct File {
    std::string path;
    std::size_t title;
    std::vector<CalendarEvent> events;
  };
  std::vector<std::string> titles;
  std::vector<File> files;
  walkCalendarRoot(root, [&](WalkedFolder& folder) {
    titles.push_back(calendarTitleOf(folder.path));
    for (const std::string& file : folder.files) files.push_back({folder.path + "/" + file, titles.size() - 1, {}});
  });
  // Each file is read with the event bytes left when it starts, and its events are taken out of
  // them in the walk's order, so the events kept are those of a read of one file after another.
  ListingBudget listing;
  std::mutex left;
  readInOrder(
      files.size(), workers,
      [&](std::size_t i) {
        ListingBudget budget = [&] {
          const std::lock_guard lock(left);
          return listing;
        }();
        const int64_t before = budget.eventBytes;
        readFile(files[i].path, titles[files[i].title], window, budget, files[i].events);
        return static_cast<std::size_t>(std::max<int64_t>(before - budget.eventBytes, 0));
      },
      [&](std::size_t i) {
        const std::lock_guard lock(left);
        return chargeListing(listing, files[i].events);
      });
  std::size_t total = 0;
  for (const File& file : files) total += file.events.size();
  events.reserve(total);
  for (File& file : files) std::move(file.events.begin(), file.events.end(), std::back_inserter(events));
  return events;
}

std::vector<CalendarEvent> readCalendarBytesUncut(std::string_view bytes, const std::string& path,
                                                  const std::string& calendarTitle, double start, double end,
                                                  ListingBudget& listing, FileEnd& ended) {
  std::vector<CalendarEvent> events;
  ended = end >= start ? readBytes(bytes, path, calendarTitle, Window{start, end}, listing, events) : FileEnd::complete;
  return events;
}

std::vector<CalendarEvent> readCalendarFileUncut(const std::string& path, const std::string& calendarTitle,
                                                 double start, double end, ListingBudget& listing, FileEnd& ended) {
  std::vector<CalendarEvent> events;
  ended = end >= start ? readFile(path, calendarTitle, Window{start, end}, listing, events) : FileEnd::complete;
  return events;
}
