// The agenda listing: the window around now, sorted and de-duplicated events, their records.
#include "calendar-helper/agenda.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <span>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "common/calendar_arithmetic.h"
#include "common/epoch_ms.h"
#include "common/json_string.h"
#include "common/text.h"

namespace orvane::calendar_helper {

using namespace common;

namespace {

constexpr std::size_t kDescriptionCharacters = 400;
// What a record takes without a description, about; the agenda's records are written into room
// for this many bytes each, so that a long agenda's text is not copied as it grows.
constexpr std::size_t kTypicalRecordBytes = 160;
// Room for the listing line's head, which goes in front of the records once they are counted.
constexpr std::size_t kListingHeadBytes = 128;

/// A duplicate group's key: the number of its normalised title, its start and end in milliseconds.
using GroupKey = std::tuple<std::size_t, int64_t, int64_t>;

struct GroupKeyHash {
  std::size_t operator()(const GroupKey& key) const {
    const auto mix = [](std::size_t seed, std::size_t value) {
      return seed ^ (value + 0x9e3779b97f4a7c15 + (seed << 6) + (seed >> 2));
    };
    return mix(mix(std::get<0>(key), std::hash<int64_t>{}(std::get<1>(key))), std::hash<int64_t>{}(std::get<2>(key)));
  }
};

/// Hashes texts of any kind alike, so that a map of strings is looked up by a view.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

/// `now` moved in the user's calendar, or `now` when the calendar cannot get there.
double movedInCalendar(double now, CalendarUnit unit, int64_t amount) {
  return movedInUserCalendar(now, unit, amount).value_or(now);
}

/// The title (none: empty) trimmed, lowercased, with white space collapsed, in NFC.
std::string normalizedTitle(const CalendarEvent& event) {
  return normalizedNFC(collapseWhitespace(lowercased(trimWhitespaceAndNewlines(event.title.value_or("")))));
}

}  // namespace

AgendaWindow agendaWindow(double now, int64_t daysAhead, int64_t lookbackHours) {
  // Calendars hold dates of four-digit years, so no event lies more than 10,000 years from now.
  // The start is held within that reach, and the end twice as far, so that it stays on the same
  // side of the start and far beyond any window a store reads from it: the window then holds what
  // the one asked for holds, and both bounds are within the calendar arithmetic's range.
  constexpr int64_t kReachDays = 3'660'000;
  constexpr int64_t kReachHours = kReachDays * 24;
  AgendaWindow window;
  window.start = movedInCalendar(now, CalendarUnit::hour, -std::clamp(lookbackHours, -kReachHours, kReachHours));
  window.end = movedInCalendar(now, CalendarUnit::day, std::clamp(daysAhead, -2 * kReachDays, 2 * kReachDays));
  return window;
}

std::string dedupKey(const CalendarEvent& event) {
  return normalizedTitle(event) + "|" + std::to_string(epochMs(event.startDate)) + "|" +
         std::to_string(epochMs(event.endDate));
}

int detailScore(const CalendarEvent& event) {
  const bool hasLocation = event.location && !event.location->empty();
  const bool hasNotes = event.notes && !event.notes->empty();
  return (hasLocation ? 2 : 0) + (hasNotes ? 1 : 0);
}

bool eventRecord(const CalendarEvent& event, std::string& out) {
  const std::size_t before = out.size();
  const auto text = [&](const char* member, std::string_view value) {
    out += member;
    return appendJSONString(out, value);
  };
  const auto number = [&](const char* member, int64_t value) { out.append(member).append(std::to_string(value)); };
  bool written = text("{\"uid\":", event.eventIdentifier ? *event.eventIdentifier : event.calendarItemIdentifier) &&
                 text(",\"title\":", event.title ? *event.title : "Untitled");
  number(",\"start\":", epochMs(event.startDate));
  number(",\"end\":", epochMs(event.endDate));
  out += event.isAllDay ? ",\"allDay\":true" : ",\"allDay\":false";
  written = written && text(",\"calendar\":", event.calendarTitle ? *event.calendarTitle : "");
  if (written && event.location && !event.location->empty()) written = text(",\"location\":", *event.location);
  if (written && event.notes && !event.notes->empty()) {
    written = text(",\"description\":", prefixCharacters(*event.notes, kDescriptionCharacters));
  }
  out += '}';
  if (!written) out.resize(before);
  return written;
}

namespace {

/// Appends the records of the events at `positions`, separated by commas; false, when a record
/// cannot be written, at once.
bool appendRecords(const std::vector<CalendarEvent>& events, std::span<const std::size_t> positions, std::string& out) {
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (i > 0) out += ',';
    if (!eventRecord(events[positions[i]], out)) return false;
  }
  return true;
}

}  // namespace

std::vector<std::size_t> collapsedOrder(const std::vector<CalendarEvent>& events) {
  // What the collapse needs of each event, read once in the events' own order: a long agenda's
  // events lie far apart in memory, and the sort and the groups then read only this.
  struct Key {
    double start;
    std::size_t position;
    std::size_t title;  // the number of its normalised title
    int64_t startMs;
    int64_t endMs;
    int detail;
  };
  std::vector<Key> keys;
  keys.reserve(events.size());
  // A title is normalised once, however many occurrences share it.
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> titles;  // as given -> number
  std::unordered_map<std::string, std::size_t> normalised;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const CalendarEvent& event = events[i];
    const std::string_view given = event.title ? std::string_view(*event.title) : std::string_view();
    auto title = titles.find(given);
    if (title == titles.end()) {
      const auto form = normalised.try_emplace(normalizedTitle(event), normalised.size()).first;
      title = titles.emplace(given, form->second).first;
    }
    keys.push_back(
        {event.startDate, i, title->second, epochMs(event.startDate), epochMs(event.endDate), detailScore(event)});
  }
  // Sorted by start and then position: a stable sort by start.
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    return a.start < b.start || (!(b.start < a.start) && a.position < b.position);
  });
  // Each group of duplicates (normalised title, start and end in milliseconds: dedupKey's parts)
  // maps to its place in the agenda; the group's survivor sits there.
  std::unordered_map<GroupKey, std::size_t, GroupKeyHash> groups;
  std::vector<const Key*> survivors;
  for (const Key& key : keys) {
    const auto [group, added] = groups.try_emplace({key.title, key.startMs, key.endMs}, survivors.size());
    if (added) {
      survivors.push_back(&key);
    } else if (survivors[group->second]->detail < key.detail) {
      survivors[group->second] = &key;
    }
  }
  std::vector<std::size_t> order;
  order.reserve(survivors.size());
  for (const Key* key : survivors) order.push_back(key->position);
  return order;
}

std::variant<EventRecords, AccessOutcome> fetchEvents(Services& services, int64_t daysAhead, int64_t lookbackHours) {
  AccessOutcome access = ensureAccess(services);
  if (!std::holds_alternative<outcome::Authorized>(access)) return access;
  const AgendaWindow window = agendaWindow(epochSeconds(std::chrono::system_clock::now()), daysAhead, lookbackHours);
  // The events stay where the store put them; the agenda is their order, so that a long one is
  // never moved or copied.
  const auto listed = services.store.events(window.start, window.end);
  if (const auto* error = std::get_if<StoreError>(&listed)) return AccessOutcome(outcome::Error{error->message});
  const std::vector<CalendarEvent>& events = std::get<std::vector<CalendarEvent>>(listed);
  EventRecords records;
  const std::vector<std::size_t> agenda = collapsedOrder(events);
  records.count = agenda.size();
  records.json.reserve(kListingHeadBytes + agenda.size() * kTypicalRecordBytes);
  records.encodable = appendRecords(events, agenda, records.json);
  return records;
}

std::optional<std::string> listingLine(EventRecords records) {
  if (!records.encodable) return std::nullopt;
  const std::string head = "{\"ok\":true,\"source\":\"eventkit\",\"updatedAt\":" +
                           std::to_string(epochMs(epochSeconds(std::chrono::system_clock::now()))) +
                           ",\"eventCount\":" + std::to_string(records.count) + ",\"events\":[";
  // The records become the line where they are: the head goes in front of them, in the room kept
  // for it, with room for the closing brackets and the line feed that ends the line on output.
  records.json.reserve(head.size() + records.json.size() + 3);
  records.json.insert(0, head);
  records.json += "]}";
  return std::move(records.json);
}

}  // namespace orvane::calendar_helper
