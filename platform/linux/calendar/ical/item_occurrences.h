#pragma once

// One calendar item's text to the occurrences it lists: the iCalendar core that every calendar
// store on Linux reads its items through, so that the same data lists the same way from a vdir
// file and from evolution-data-server.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/calendar_store.h"
#include "platform/linux/calendar/ical/file_budget.h"
#include "platform/linux/calendar/ical/series_expansion.h"

namespace orvane::calendar_ical {

using orvane::CalendarEvent;

// Steps per item: lines given to libical, zone changes it will expand, and recurrence steps. A
// rule that runs without end at a high frequency stops here; a real series never comes near it,
// as rules without COUNT are expanded from the window on, and those with COUNT only up to the
// window's end.
inline constexpr int64_t kStepsPerCalendarItem = 2'000'000;
// Occurrences kept per item near the window: more than a series every 20 minutes for four years.
inline constexpr int64_t kOccurrencesPerCalendarItem = 100'000;
// The time one item may take; a read that takes all of it was cut short.
inline constexpr auto kTimePerCalendarItem = std::chrono::seconds(2);

/// What an event counts toward a listing's event bytes, wherever it comes from.
int64_t listedBytesOf(const CalendarEvent& event);

/// The window a listing of [start, end) reads: longer ones are cut to their first four years, as
/// the platform's calendar store does.
Window listingWindow(double start, double end);

/// The occurrences in `window` of the events of one calendar text (a VCALENDAR, a lone VEVENT,
/// or several VCALENDARs), as events of the calendar titled `calendarTitle`. VEVENTs sharing a
/// UID are one series; events without a UID take `fallbackUid`. Each event kept takes its bytes
/// (listedBytesOf) from `eventBytes`, and reading stops once that falls below zero or `budget` is
/// spent. Safe to call from several threads at once. Notes are given as far as a listing shows them (401 characters).
/// False when the text could not be parsed (or its parse spent the budget).
bool appendItemOccurrences(std::string_view text, const std::string& fallbackUid, const std::string& calendarTitle,
                           const Window& window, FileBudget& budget, int64_t& eventBytes,
                           std::vector<CalendarEvent>& out);

}  // namespace orvane::calendar_ical
