#pragma once

// The reader of calendar files on disk: one file, or every file of a calendar root, read into the
// occurrences of a window within the budgets of the file and of the listing.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/calendar_store.h"

namespace orvane::calendar_vdir {

// What one file may cost. A vdir file holds one event and its overrides; larger files (whole
// calendars exported into one file, attachments) are skipped. What libical parses of a file is
// a small part of it, and memory stays within a few times the size.
inline constexpr std::size_t kMaxCalendarFileBytes = 16 << 20;

/// The events of every calendar folder under `root` that overlap [start, end). Their notes are
/// given as far as a listing shows them: up to their 401st character. The files are read by
/// `workers` threads (see readInOrder); the events are the same for any number of them.
std::vector<CalendarEvent> readCalendarEvents(const std::string& root, double start, double end, int workers = 1);

/// The occurrences of the events of one .ics file that overlap [start, end), as
/// readCalendarEvents gives them for a file in a calendar titled `calendarTitle`.
std::vector<CalendarEvent> readCalendarFile(const std::string& path, const std::string& calendarTitle, double start,
                                            double end);

/// What one listing may cost in all, shared by the reads of its files: a file read after its
/// time is skipped, and no more events are kept once their bytes reach its limit. Each
/// readCalendarEvents has one; each readCalendarFile without one has its own.
struct ListingBudget {
  ListingBudget();
  bool spent() const;

  std::chrono::steady_clock::time_point deadline;
  int64_t eventBytes;
};

/// readCalendarFile as one of the reads of a listing.
std::vector<CalendarEvent> readCalendarFile(const std::string& path, const std::string& calendarTitle, double start,
                                            double end, ListingBudget& listing);

/// Takes the events of one of a listing's files, in the listing's order, out of its event bytes:
/// the events past the point where they run out are dropped. False once they have run out. A
/// file read before its turn, with a copy of the budget as it was then, is cut here as a read in
/// turn would have cut it: the bytes left then were never fewer.
bool chargeListing(ListingBudget& listing, std::vector<CalendarEvent>& events);

/// How the read of a file ended.
enum class FileEnd {
  complete,    // every event of the window
  refused,     // the parse spent the file's steps: nothing, whatever the window
  outOfSteps,  // cut where the file's steps or occurrences, or the listing's event bytes, ran out
  outOfTime,   // cut by the clock (a slow or paused process): another read may get further
};

/// The events of the file at `path`, whose bytes (read within kMaxCalendarFileBytes) are `bytes`,
/// as one of the reads of a listing, without the cut of long windows, and with how the read ended
/// in `ended`: for a cache of listings, which reads a file whose events cannot recur over all
/// time, and a series over some time around the window.
std::vector<CalendarEvent> readCalendarBytesUncut(std::string_view bytes, const std::string& path,
                                                  const std::string& calendarTitle, double start, double end,
                                                  ListingBudget& listing, FileEnd& ended);

}  // namespace orvane::calendar_vdir
