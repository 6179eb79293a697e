#pragma once

// Listings answered from the calendar index. Every listing stats every file of the root and
// reads only the files that are new or changed (or whose kept occurrences do not cover the
// window); the events of the others come from the index. The index is a cache: when it cannot be
// used the listing reads the root directly, and either way the result is the direct read's.

#include <chrono>
#include <string>
#include <vector>

#include "platform/calendar_store.h"

namespace orvane::calendar_index {

/// What one listing did, for tests and measurements.
struct IndexedListingReport {
  bool indexUsed = false;      // false: the root was read directly
  int filesRead = 0;           // files read and kept in the index
  int filesReadForWindow = 0;  // files read for this window only
};

/// A file changed less than this before a listing could change again within the same tick of
/// the file system's clock and keep its stamp, so the next listing reads it again.
inline constexpr std::chrono::nanoseconds kIndexSettleTime = std::chrono::seconds(2);

/// Exactly readCalendarEvents(root, start, end), from the index at `indexPath` where it can be.
/// The files read are read by `workers` threads; the events are the same for any number of them.
std::vector<CalendarEvent> readCalendarEventsIndexed(const std::string& indexPath, const std::string& root,
                                                     double start, double end, IndexedListingReport* report = nullptr,
                                                     std::chrono::nanoseconds settleTime = kIndexSettleTime,
                                                     int workers = 1);

/// ${XDG_CACHE_HOME:-~/.cache}/orvane/calendar-index.sqlite
std::string calendarIndexPath();

}  // namespace orvane::calendar_index
