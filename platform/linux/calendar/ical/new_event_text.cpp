// A new event as the iCalendar text that the stores save.
//
// Times: a timed event's DTSTART and DTEND are UTC DATE-TIME values in whole seconds (the format
// has no finer unit), each instant rounded to the nearest second, halves away from zero, with
// the exact instant beside them when it has a fraction (see exact_copies.h). An
// all-day event gets DATE values in the user's time zone: DTSTART is the day that holds the
// start instant; DTEND (exclusive) is the day after the one that holds the end instant, or that
// day itself when the end falls exactly on its midnight after the start day, so [midnight,
// next midnight) makes a one-day event and an event never lasts less than one day. Read back,
// an all-day event starts at local midnight of its first day and ends at local midnight after
// its last day.
#include "platform/linux/calendar/ical/new_event_text.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include <glib.h>
#include <libical/ical.h>

#include "platform/linux/calendar/ical/exact_copies.h"
#include "platform/linux/calendar/ical/ical_ptr.h"
#include "platform/linux/calendar/ical/zones_and_times.h"
#include "platform/linux/support/glib_handles.h"

using namespace orvane::linux_support;

namespace orvane::calendar_ical {

namespace {

// The years that libical writes: it refuses to write a date after the year 3000.
constexpr int kFirstYear = 1;
constexpr int kLastYear = 3000;
std::string isoInstant(double seconds) {
  const double wholeMs = std::round(seconds * 1000);
  const auto ms = static_cast<int64_t>(wholeMs);
  const time_t wholeSeconds = static_cast<time_t>(std::floor(wholeMs / 1000));
  std::tm utc{};
  gmtime_r(&wholeSeconds, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(((ms % 1000) + 1000) % 1000));
  return std::string(text) + millis;
}

bool yearFits(int year) { return year >= kFirstYear && year <= kLastYear; }

std::optional<icaltimetype> storedTime(WallSeconds wall, bool isDate) {
  icaltimetype time = icalTimeOf(wall, isDate);
  if (!yearFits(time.year)) return std::nullopt;
  if (!isDate) time.zone = icaltimezone_get_utc_timezone();
  return time;
}

struct Span {
  icaltimetype start;
  icaltimetype end;
};

std::optional<Span> storedSpan(const NewEvent& event) {
  // Far outside the years above; checked first so that no conversion sees such a value.
  constexpr double kFarSeconds = 1e12;
  if (!(std::fabs(event.startDate) <= kFarSeconds && std::fabs(event.endDate) <= kFarSeconds)) {
    return std::nullopt;
  }
  std::optional<icaltimetype> start, end;
  if (!event.allDay) {
    start = storedTime(static_cast<WallSeconds>(std::round(event.startDate)), false);
    end = storedTime(static_cast<WallSeconds>(std::round(event.endDate)), false);
  } else {
    // Local days, as the reader takes a DATE value: the C library's local time.
    const int64_t firstDay = floorDiv(wallAt(event.startDate, nullptr), kSecondsPerDay);
    const WallSeconds last = wallAt(event.endDate, nullptr);
    int64_t endDay = floorDiv(last, kSecondsPerDay);
    const bool endsAtMidnight = last == endDay * kSecondsPerDay && event.endDate == std::floor(event.endDate);
    if (!(endsAtMidnight && endDay > firstDay)) ++endDay;
    start = storedTime(firstDay * kSecondsPerDay, true);
    end = storedTime(endDay * kSecondsPerDay, true);
  }
  if (!start || !end) return std::nullopt;
  return Span{*start, *end};
}

// Calendar files hold no carriage return: a CR LF pair or a lone CR becomes a line feed, so a
// line break is kept as one rather than lost.
std::string withLineFeeds(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      result += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      result += '\n';
    }
  }
  return result;
}

std::string calendarText(const NewEvent& event, const std::string& uid, const Span& span) {
  IcalComponentPtr calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
  icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
  icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Orvane//calendar-helper//EN"));
  icalcomponent* vevent = icalcomponent_new(ICAL_VEVENT_COMPONENT);
  icalcomponent_add_component(calendar.get(), vevent);  // owned by the calendar from here
  icalcomponent_add_property(vevent, icalproperty_new_uid(uid.c_str()));
  icalcomponent_add_property(
      vevent, icalproperty_new_dtstamp(icaltime_current_time_with_zone(icaltimezone_get_utc_timezone())));
  icalcomponent_add_property(vevent, icalproperty_new_dtstart(span.start));
  icalcomponent_add_property(vevent, icalproperty_new_dtend(span.end));
  if (!event.allDay) {
    addExactInstant(vevent, ICAL_DTSTART_PROPERTY, event.startDate);
    addExactInstant(vevent, ICAL_DTEND_PROPERTY, event.endDate);
  }
  addTextProperty(vevent, ICAL_SUMMARY_PROPERTY, withLineFeeds(event.title));
  if (event.location) addTextProperty(vevent, ICAL_LOCATION_PROPERTY, withLineFeeds(*event.location));
  if (event.notes) addTextProperty(vevent, ICAL_DESCRIPTION_PROPERTY, withLineFeeds(*event.notes));
  // libical escapes the text values and folds long lines on character boundaries.
  return icalcomponent_as_ical_string(calendar.get());
}

}  // namespace

std::string newEventUid() {
  const GMemoryPtr<gchar> uuid(g_uuid_string_random());
  return uuid.get();
}

std::variant<std::string, StoreError> newEventText(const NewEvent& event, const std::string& uid) {
  if (!std::isfinite(event.startDate) || !std::isfinite(event.endDate)) {
    return StoreError{"The event's start and end must be valid dates."};
  }
  const auto span = storedSpan(event);
  if (!span) {
    return StoreError{"The event's dates must lie between the years " + std::to_string(kFirstYear) + " and " +
                      std::to_string(kLastYear) + "."};
  }
  if (event.endDate < event.startDate) {
    const std::string end = isoInstant(event.endDate), start = isoInstant(event.startDate);
    if (end == start) return StoreError{"The event's end is before its start."};
    return StoreError{"The event's end (" + end + ") is before its start (" + start + ")."};
  }
  return calendarText(event, uid, *span);
}

}  // namespace orvane::calendar_ical
