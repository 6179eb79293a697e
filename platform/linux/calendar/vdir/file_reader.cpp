// Reads calendar files from disk into occurrences: one file, or every file of the root.
#include <algorithm>
#include <chrono>
#include <iterator>
#include <mutex>

#include "platform/linux/calendar/ical/item_occurrences.h"
#include "platform/linux/calendar/vdir/calendar_folders.h"
#include "platform/linux/calendar/vdir/file_reader.h"
#include "platform/linux/calendar/vdir/read_pool.h"
#include "platform/linux/calendar/vdir/root_walk.h"
#include "platform/linux/support/regular_file.h"

using namespace orvane::calendar_ical;
using namespace orvane::linux_support;

namespace orvane::calendar_vdir {

namespace {

// What a whole listing may cost: files past its time are skipped, and what was read is listed,
// so that no calendar root keeps `events` busy for more than 10 s. The bytes of the events kept
// bound its memory: the agenda holds each event a few times over while it sorts, merges and
// writes them.
constexpr auto kTimePerListing = std::chrono::seconds(8);
constexpr int64_t kEventBytesPerListing = 16 << 20;
// Files larger than this are parsed one at a time.
constexpr std::size_t kLargeFileBytes = 1 << 20;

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
  FileBudget budget{kStepsPerCalendarItem, kOccurrencesPerCalendarItem,
                    std::min(std::chrono::steady_clock::now() + kTimePerCalendarItem, listing.deadline)};
  // Events without a UID take the file's name.
  std::string stem = path.substr(path.find_last_of('/') + 1);
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".ics") == 0) stem.resize(stem.size() - 4);
  const bool parsed = appendItemOccurrences(bytes, stem, calendarTitle, window, budget, listing.eventBytes, out);
  return endOf(budget, listing, parsed);
}

FileEnd readFile(const std::string& path, const std::string& calendarTitle, const Window& window,
                 ListingBudget& listing, std::vector<CalendarEvent>& out) {
  if (listing.spent()) return listing.eventBytes < 0 ? FileEnd::outOfSteps : FileEnd::outOfTime;
  const auto bytes = readRegularFile(path, kMaxCalendarFileBytes);
  if (!bytes) return FileEnd::complete;
  return readBytes(*bytes, path, calendarTitle, window, listing, out);
}

}  // namespace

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
  const Window window = listingWindow(start, end);
  if (window.end >= window.start) readFile(path, calendarTitle, window, listing, events);
  return events;
}

std::vector<CalendarEvent> readCalendarEvents(const std::string& root, double start, double end, int workers) {
  std::vector<CalendarEvent> events;
  const Window window = listingWindow(start, end);
  if (window.end < window.start) return events;
  struct Folder {
    std::string path;
    std::string title;
  };
  // A file by its folder and name: its path is made by the worker that reads it.
  struct File {
    std::size_t folder;
    std::string name;
    std::vector<CalendarEvent> events;
  };
  std::vector<Folder> folders;
  std::vector<File> files;
  walkCalendarRoot(
      root,
      [&](WalkedFolder& folder) {
        folders.push_back({folder.path, calendarTitleOf(folder.path)});
        for (std::string& file : folder.files) files.push_back({folders.size() - 1, std::move(file), {}});
      },
      workers);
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
        const Folder& folder = folders[files[i].folder];
        readFile(folder.path + "/" + files[i].name, folder.title, window, budget, files[i].events);
        return static_cast<std::size_t>(std::max<int64_t>(before - budget.eventBytes, 0));
      },
      [&](std::size_t i) {
        bool more = false;
        {
          const std::lock_guard lock(left);
          more = chargeListing(listing, files[i].events);
        }
        // Gathered as they are taken, while the workers read on, rather than all at the end.
        std::vector<CalendarEvent> read = std::move(files[i].events);
        std::move(read.begin(), read.end(), std::back_inserter(events));
        return more;
      });
  return events;
}

std::vector<CalendarEvent> readCalendarBytesUncut(std::string_view bytes, const std::string& path,
                                                  const std::string& calendarTitle, double start, double end,
                                                  ListingBudget& listing, FileEnd& ended) {
  std::vector<CalendarEvent> events;
  ended = end >= start ? readBytes(bytes, path, calendarTitle, Window{start, end}, listing, events) : FileEnd::complete;
  return events;
}

}  // namespace orvane::calendar_vdir
