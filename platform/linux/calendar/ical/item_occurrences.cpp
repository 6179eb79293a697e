// Turns one calendar item's text into the events of its occurrences in a window.
#include "platform/linux/calendar/ical/item_occurrences.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <libical/ical.h>

#include "common/command_line.h"
#include "common/text.h"
#include "platform/linux/calendar/ical/bytes_parser.h"

namespace orvane::calendar_ical {

using namespace orvane;
using namespace orvane::common;

namespace {

bool isASCII(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

struct Series {
  icalcomponent* master = nullptr;
  std::vector<icalcomponent*> overrides;
};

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

int64_t bytesOf(const std::optional<std::string>& text) { return text ? static_cast<int64_t>(text->size()) : 0; }

/// The VEVENTs of one calendar object grouped into series by UID, in file order. Events without
/// a UID take the file's name. Of several masters of one UID (a program that appends new
/// versions), the latest version counts, and every override belongs to it.
std::vector<std::pair<std::string, Series>> seriesOf(icalcomponent* calendar, const std::string& fallbackUid) {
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
  return series;
}

/// Appends the occurrences in `window` of the series of one calendar object, as appendItemOccurrences
/// does for the whole text.
void appendObjectOccurrences(const ParsedCalendar& parsed, icalcomponent* calendar, const std::string& fallbackUid,
                             const std::string& calendarTitle, const Window& window, FileBudget& budget,
                             int64_t& eventBytes, std::vector<CalendarEvent>& out) {
  const std::vector<std::pair<std::string, Series>> series = seriesOf(calendar, fallbackUid);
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
      eventBytes -= listedBytesOf(event);
      if (eventBytes < 0) return;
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

// Longer windows are cut to their first four years.
constexpr double kMaxWindowSeconds = 1461.0 * 86400;

}  // namespace

int64_t listedBytesOf(const CalendarEvent& event) {
  return static_cast<int64_t>(sizeof event) + bytesOf(event.eventIdentifier) +
         static_cast<int64_t>(event.calendarItemIdentifier.size()) + bytesOf(event.title) +
         bytesOf(event.calendarTitle) + bytesOf(event.location) + bytesOf(event.notes);
}

Window listingWindow(double start, double end) {
  return {start, end - start > kMaxWindowSeconds ? start + kMaxWindowSeconds : end};
}

bool appendItemOccurrences(std::string_view text, const std::string& fallbackUid, const std::string& calendarTitle,
                           const Window& window, FileBudget& budget, int64_t& eventBytes,
                           std::vector<CalendarEvent>& out) {
  configureLibical();
  std::optional<ParsedCalendar> parsed = parseCalendarBytes(text, budget);
  if (!parsed) return false;

  icalcomponent* root = parsed->root.get();
  const icalcomponent_kind kind = icalcomponent_isa(root);
  if (kind == ICAL_VCALENDAR_COMPONENT || kind == ICAL_VEVENT_COMPONENT) {
    appendObjectOccurrences(*parsed, root, fallbackUid, calendarTitle, window, budget, eventBytes, out);
  } else if (kind == ICAL_XROOT_COMPONENT) {
    // Several calendar objects in one text.
    std::vector<icalcomponent*> calendars;
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT)) {
      calendars.push_back(c);
    }
    for (icalcomponent* c : calendars)
      appendObjectOccurrences(*parsed, c, fallbackUid, calendarTitle, window, budget, eventBytes, out);
  }
  return true;
}

}  // namespace orvane::calendar_ical
