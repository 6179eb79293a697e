// Reading the calendar root: one folder per calendar, one .ics file per item.
#include <algorithm>
#include <chrono>

#include "platform/linux/calendar/calendar_folders.h"
#include "platform/linux/calendar/calendar_index_walk.h"
#include "platform/linux/calendar/calendar_object_ical.h"
#include "platform/linux/calendar/calendar_reader_ical.h"
#include "platform/linux/support/regular_file.h"

namespace {

// What a whole listing may cost: files past its time are skipped, and what was read is listed,
// so that no calendar root keeps `events` busy for more than 10 s. The bytes of the events kept
// bound its memory: the agenda holds each event a few times over while it sorts, merges and
// writes them.
constexpr auto kTimePerListing = std::chrono::seconds(8);
constexpr int64_t kEventBytesPerListing = 16 << 20;

/// How a read with `budget` ended; the clock comes first, as a step budget that the clock cut
/// shows as spent.
FileEnd endOf(const FileBudget& budget, const ListingBudget& listing, bool parsed) {
  if (std::chrono::steady_clock::now() > budget.deadline) return FileEnd::outOfTime;
  if (!parsed) return budget.spent() ? FileEnd::refused : FileEnd::complete;
  return budget.spent() || budget.occurrences < 0 || listing.eventBytes < 0 ? FileEnd::outOfSteps : FileEnd::complete;
}

FileEnd readFile(const std::string& path, const std::string& calendarTitle, const Window& window,
                 ListingBudget& listing, std::vector<CalendarEvent>& out) {
  if (listing.spent()) return listing.eventBytes < 0 ? FileEnd::outOfSteps : FileEnd::outOfTime;
  FileBudget budget{kStepsPerCalendarItem, kOccurrencesPerCalendarItem,
                    std::min(std::chrono::steady_clock::now() + kTimePerCalendarFile, listing.deadline)};
  auto bytes = readRegularFile(path, kMaxCalendarFileBytes);
  if (!bytes) return FileEnd::complete;
  // Events without a UID take the file's name.
  std::string stem = path.substr(path.find_last_of('/') + 1);
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".ics") == 0) stem.resize(stem.size() - 4);
  const bool parsed = readCalendarText(std::move(*bytes), stem, calendarTitle, window, budget, listing.eventBytes, out);
  return endOf(budget, listing, parsed);
}

}  // namespace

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
  const Window window = listingWindow(start, end);
  if (window.end >= window.start) readFile(path, calendarTitle, window, listing, events);
  return events;
}

std::vector<CalendarEvent> readCalendarEvents(const std::string& root, double start, double end) {
  std::vector<CalendarEvent> events;
  const Window window = listingWindow(start, end);
  if (window.end < window.start) return events;
  ListingBudget listing;
  walkCalendarRoot(root, [&](WalkedFolder& folder) {
    const std::string title = calendarTitleOf(folder.path);
    for (const std::string& file : folder.files) {
      if (listing.spent()) return;
      readFile(folder.path + "/" + file, title, window, listing, events);
    }
  });
  return events;
}

std::vector<CalendarEvent> readCalendarFileUncut(const std::string& path, const std::string& calendarTitle,
                                                 double start, double end, ListingBudget& listing, FileEnd& ended) {
  std::vector<CalendarEvent> events;
  ended = end >= start ? readFile(path, calendarTitle, Window{start, end}, listing, events) : FileEnd::complete;
  return events;
}
