// The write side of the iCalendar store: the default calendar folder, and a new event written
// as its own `<UID>.ics` file, atomically and without ever replacing a file that is there.
//
// Times: a timed event's DTSTART and DTEND are UTC DATE-TIME values in whole seconds (the format
// has no finer unit), each instant rounded to the nearest second, halves away from zero, with
// the exact instant beside them when it has a fraction (see calendar_text_ical.h). An
// all-day event gets DATE values in the user's time zone: DTSTART is the day that holds the
// start instant; DTEND (exclusive) is the day after the one that holds the end instant, or that
// day itself when the end falls exactly on its midnight after the start day, so [midnight,
// next midnight) makes a one-day event and an event never lasts less than one day. Read back,
// an all-day event starts at local midnight of its first day and ends at local midnight after
// its last day.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

#include <glib.h>
#include <libical/ical.h>

#include "common/command_line.h"
#include "platform/linux/calendar/ical_ptr.h"
#include "platform/linux/calendar/calendar_folders.h"
#include "platform/linux/calendar/calendar_reader_ical.h"
#include "platform/linux/calendar/calendar_writer_ical.h"
#include "platform/linux/calendar/calendar_text_ical.h"
#include "platform/linux/calendar/calendar_time_ical.h"
#include "platform/linux/support/glib_handles.h"
#include "platform/linux/support/durable_write.h"
#include "platform/linux/support/posix_handles.h"

namespace {

// The years that libical writes: it refuses to write a date after the year 3000.
constexpr int kFirstYear = 1;
constexpr int kLastYear = 3000;
constexpr int kUidAttempts = 8;

std::string newUid() {
  const GMemoryPtr<gchar> uuid(g_uuid_string_random());
  return uuid.get();
}

std::string systemMessage(int error) { return g_strerror(error); }

/// A path or name as text for a message: file names are bytes, which need not be UTF-8.
std::string shown(const std::string& bytes) { return decodeUTF8Lossy(bytes); }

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

// Writes a hidden temporary file beside the target, syncs it, then links it in under the final
// name: link(2) never replaces an existing file, and a reader sees either no file or all of it.
// Returns 0, or the errno of the failure (EEXIST: the name is taken); a failure leaves nothing
// behind.
int placeNewFile(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string target = folder + "/" + name;
  const std::string temporary = folder + "/." + name + ".tmp";
  UniqueFd file(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!file.valid()) return errno;
  const auto discard = [&temporary](int cause) {
    unlink(temporary.c_str());
    return cause;
  };
  if (!writeAll(file.get(), bytes) || fsync(file.get()) != 0 || !file.closeChecked()) return discard(errno);
  if (link(temporary.c_str(), target.c_str()) != 0) return discard(errno);
  unlink(temporary.c_str());
  if (!syncFolder(folder)) {
    const int cause = errno;
    unlink(target.c_str());
    return cause;
  }
  return 0;
}

}  // namespace

std::variant<CalendarEvent, StoreError> writeCalendarEvent(const std::string& root, const NewEvent& event) {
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
  if (!isPlainFolderName(event.calendar.identifier)) {
    return StoreError{"The calendar \"" + shown(event.calendar.identifier) + "\" is not a calendar folder."};
  }
  const std::string folder = root + "/" + event.calendar.identifier;

  for (int attempt = 0; attempt < kUidAttempts; ++attempt) {
    const std::string uid = newUid();
    const std::string path = folder + "/" + uid + ".ics";
    const int error = placeNewFile(folder, uid + ".ics", calendarText(event, uid, *span));
    if (error == EEXIST) continue;
    if (error != 0)
      return StoreError{"Could not save the event in " + shown(folder) + ": " + systemMessage(error) + "."};
    // Read back the one event of the new file, over a window that holds its start: the given
    // start (inside its first day when all-day) or the whole second stored for it.
    for (auto& stored : readCalendarFile(path, event.calendar.title, event.startDate - 1, event.startDate + 1)) {
      if (stored.calendarItemIdentifier == uid) return std::move(stored);
    }
    unlink(path.c_str());
    syncFolder(folder);
    return StoreError{"The saved event could not be read back from " + shown(path) + ", so it was removed."};
  }
  return StoreError{"Could not find a free name for the event in " + shown(folder) + "."};
}
