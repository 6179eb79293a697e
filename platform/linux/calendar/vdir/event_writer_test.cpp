// Tests of the writer: a new event's file in its calendar's folder, and the event read back.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>

#include <gtest/gtest.h>
#include <libical/ical.h>

#include "platform/linux/calendar/ical/ical_ptr.h"
#include "platform/linux/calendar/vdir/calendar_folders.h"
#include "platform/linux/calendar/vdir/event_writer.h"

using namespace orvane::calendar_ical;

namespace orvane::calendar_vdir {

namespace fs = std::filesystem;

namespace {

// A calendar root with one calendar folder, "Work", titled "My Work".
class CalendarWriter : public testing::Test {
 protected:
  // mkdtemp fills in the X's of the pattern in place and creates the folder, which is why the
  // pattern is a writable array rather than a literal. The displayname ends in a newline, and the
  // tests expect the title "My Work" without it.
  void SetUp() override {
    char pattern[] = "/tmp/orvane-writer-XXXXXX";
    root = mkdtemp(pattern);
    fs::create_directory(root / "Work");
    std::ofstream(root / "Work" / "displayname") << "My Work\n";
  }
  // Removes the whole root, so every file a test wrote goes with it, including files in folders
  // other than Work.
  void TearDown() override { fs::remove_all(root); }

  // Only the calendar, title and times are set; location, notes and allDay keep whatever NewEvent
  // defaults them to. The test of absent texts relies on location and notes being left unset here.
  NewEvent event(double start, double end) const {
    NewEvent e;
    e.calendar = Calendar{"Work", "My Work"};
    e.title = "Title";
    e.startDate = start;
    e.endDate = end;
    return e;
  }

  // Only the names are kept, and they are sorted, so a comparison does not depend on the order the
  // directory lists them in. A hidden temporary file would be listed too, which is how the tests
  // see that none was left behind.
  std::vector<fs::path> filesIn(const std::string& folder) const {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(root / folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root;
};

// The one VEVENT of a written file, parsed independently of the store's reader.
IcalComponentPtr parseFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  // The file is read in binary, so its CRLF line ends reach libical unchanged; the smart pointer
  // owns the parsed top-level component.
  return IcalComponentPtr(icalparser_parse_string(text.c_str()));
}

icalcomponent* veventOf(const IcalComponentPtr& calendar) {
  // The first VEVENT inside the VCALENDAR, or null when there is none, which the tests check
  // before using it.
  return icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
}

std::string propertyText(icalcomponent* vevent, icalproperty_kind kind) {
  icalproperty* property = icalcomponent_get_first_property(vevent, kind);
  return property ? icalproperty_get_value_as_string(property) : "<none>";
}

// A symlink to a folder counts as a folder and takes its target's displayname, and a folder
// without a displayname is titled by its own name.
TEST_F(CalendarWriter, CalendarFolderIsAnExistingPlainFolder) {
  fs::create_directory(root / ".hidden");
  std::ofstream(root / "plain.ics") << "";
  fs::create_directory(root / "Untitled folder");
  fs::create_directory_symlink(root / "Work", root / "Linked");
  EXPECT_EQ(calendarFolderIn(root, "Work")->title, "My Work");
  EXPECT_EQ(calendarFolderIn(root, "Work")->identifier, "Work");
  EXPECT_EQ(calendarFolderIn(root, "Untitled folder")->title, "Untitled folder");
  EXPECT_EQ(calendarFolderIn(root, "Linked")->title, "My Work");
  // Every name here must give none: the empty name, a missing folder, a regular file, a name
  // starting with a dot, and any name holding "/", even "Work/" and "Work/..", which as paths
  // would reach an existing folder.
  for (const char* name :
       {"", "Missing", "plain.ics", ".hidden", ".", "..", "../", "Work/", "/Work", "../Work", "Work/.."}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(calendarFolderIn(root, name));
  }
}

TEST_F(CalendarWriter, WritesOneFileNamedAfterItsUidAndReadsItBack) {
  // The instants have fractional seconds. The file's DTSTART and DTEND hold whole seconds, so the
  // start 1714557600.4 is written as 10:00:00Z, rounded down, and the end 1714561200.5 as
  // 11:00:01Z, rounded up.
  NewEvent e = event(1714557600.4, 1714561200.5);  // 2024-05-01 10:00:00.4 to 11:00:00.5 UTC
  // The title mixes the characters that iCalendar text escapes (comma, semicolon, backslash,
  // newline) with a tab, quotes and multibyte UTF-8. The run of 100 x's makes its line longer than
  // the 75 octets at which iCalendar folds lines. All of it must come back byte for byte.
  e.title = "a,b;c\\d\ne\tf \"g\" \xF0\x9F\x98\x80 " + std::string(100, 'x') + "\xC3\xA9";
  e.location = "Room 4; 2nd floor, \"east\"";
  // A literal backslash followed by "n" must stay two characters, and the trailing empty lines
  // must survive the round trip.
  e.notes = "line one\nline two\\n not an escape\n\n";
  const auto result = writeCalendarEvent(root, e);
  ASSERT_TRUE(std::holds_alternative<CalendarEvent>(result)) << std::get<StoreError>(result).message;
  const auto& saved = std::get<CalendarEvent>(result);

  // The new event beside displayname, and no temporary file.
  const fs::path name = saved.calendarItemIdentifier + ".ics";
  // Only the new file and displayname, so the hidden temporary file was removed after the link.
  auto expected = std::vector<fs::path>{name, "displayname"};
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(filesIn("Work"), expected);

  const IcalComponentPtr calendar = parseFile(root / "Work" / name);
  icalcomponent* vevent = veventOf(calendar);
  ASSERT_NE(vevent, nullptr);
  EXPECT_EQ(icalcomponent_get_uid(vevent), saved.calendarItemIdentifier);
  EXPECT_EQ(propertyText(vevent, ICAL_DTSTART_PROPERTY), "20240501T100000Z");
  // 1714561200.5 rounds up to the next whole second, so the whole-second span still covers the
  // exact one.
  EXPECT_EQ(propertyText(vevent, ICAL_DTEND_PROPERTY), "20240501T110001Z");
  std::ifstream file(root / "Work" / name, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  // The exact instants have lines of their own, each bounded by CRLF on both sides, beside the
  // whole-second DTSTART and DTEND.
  EXPECT_NE(text.find("\r\nX-ORVANE-EXACT-DTSTART:1714557600.4\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nX-ORVANE-EXACT-DTEND:1714561200.5\r\n"), std::string::npos);
  EXPECT_EQ(icalcomponent_get_summary(vevent), e.title);
  EXPECT_EQ(icalcomponent_get_location(vevent), *e.location);
  EXPECT_EQ(icalcomponent_get_description(vevent), *e.notes);

  // With no recurrence, both identifiers are the UID the writer chose, which also names the file.
  EXPECT_EQ(saved.eventIdentifier, saved.calendarItemIdentifier);
  EXPECT_EQ(saved.title, e.title);
  EXPECT_EQ(saved.location, e.location);
  EXPECT_EQ(saved.notes, e.notes);
  // The file holds whole seconds, and the exact instants beside them.
  EXPECT_EQ(saved.startDate, 1714557600.4);
  EXPECT_EQ(saved.endDate, 1714561200.5);
  EXPECT_FALSE(saved.isAllDay);
  EXPECT_EQ(saved.calendarTitle, "My Work");
}

TEST_F(CalendarWriter, CarriageReturnsBecomeLineFeedsAndAbsentTextsStayUnset) {
  // A zero-length event at instant 0 is accepted, since its end is not before its start.
  NewEvent e = event(0, 0);
  // A CRLF pair and a lone CR each become one LF, so "one\r\ntwo\rthree" reads back as
  // "one\ntwo\nthree".
  e.title = "one\r\ntwo\rthree";
  const auto result = writeCalendarEvent(root, e);
  ASSERT_TRUE(std::holds_alternative<CalendarEvent>(result)) << std::get<StoreError>(result).message;
  EXPECT_EQ(std::get<CalendarEvent>(result).title, "one\ntwo\nthree");
  const IcalComponentPtr calendar =
      parseFile(root / "Work" / (std::get<CalendarEvent>(result).calendarItemIdentifier + ".ics"));
  // With no location or notes given, the file holds no LOCATION or DESCRIPTION line at all, rather
  // than an empty one.
  EXPECT_EQ(propertyText(veventOf(calendar), ICAL_LOCATION_PROPERTY), "<none>");
  EXPECT_EQ(propertyText(veventOf(calendar), ICAL_DESCRIPTION_PROPERTY), "<none>");
}

// All-day dates are days of the user's time zone (here New York, UTC-4 in May, and the spring
// DST change on 2024-03-10).
TEST_F(CalendarWriter, AllDayDatesFollowTheLocalDays) {
  // TZ is saved so it can be restored at the end; tzset makes the C library's local time follow
  // the changed variable.
  const char* saved = std::getenv("TZ");
  const std::string savedZone = saved ? saved : "";
  setenv("TZ", "America/New_York", 1);
  tzset();
  // Local midnight at UTC-4, which is 04:00 UTC.
  constexpr double kMay1 = 1714536000;  // 2024-05-01T00:00 local
  constexpr double kHour = 3600, kDay = 86400;
  struct Case {
    const char* name;
    double start, end;
    const char* dtstart;
    const char* dtend;
  };
  // DTEND is the day after the last local day the event touches. A zero-length event still gets
  // one day. An end exactly at a later midnight does not touch that day, while one second past it
  // does, which turns DTEND from the third day into the fourth. One hour before kMay1 is 23:00
  // local on the previous day even though it is already the same day in UTC, so the local day
  // wins. The DST case spans 82,800 s, the 23 hours of the day the clocks go forward, and that is
  // one local day.
  const Case cases[] = {
      {"midnight to next midnight", kMay1, kMay1 + kDay, "20240501", "20240502"},
      {"zero length at midnight", kMay1, kMay1, "20240501", "20240502"},
      {"within one day", kMay1 + 10 * kHour, kMay1 + 11 * kHour, "20240501", "20240502"},
      {"late evening local, next day in UTC", kMay1 - kHour, kMay1 - kHour, "20240430", "20240501"},
      {"ends at a later midnight", kMay1 + 10 * kHour, kMay1 + 2 * kDay, "20240501", "20240503"},
      {"ends after a later midnight", kMay1 + 10 * kHour, kMay1 + 2 * kDay + 1, "20240501", "20240504"},
      {"across the DST change", 1710046800, 1710129600, "20240310", "20240311"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewEvent e = event(c.start, c.end);
    e.allDay = true;
    const auto result = writeCalendarEvent(root, e);
    ASSERT_TRUE(std::holds_alternative<CalendarEvent>(result)) << std::get<StoreError>(result).message;
    const auto& uid = std::get<CalendarEvent>(result).calendarItemIdentifier;
    const IcalComponentPtr calendar = parseFile(root / "Work" / (uid + ".ics"));
    icalcomponent* vevent = veventOf(calendar);
    EXPECT_EQ(propertyText(vevent, ICAL_DTSTART_PROPERTY), c.dtstart);
    EXPECT_EQ(propertyText(vevent, ICAL_DTEND_PROPERTY), c.dtend);
    // The start is written as a DATE value, not a date-time.
    EXPECT_TRUE(icalcomponent_get_dtstart(vevent).is_date);
    EXPECT_TRUE(std::get<CalendarEvent>(result).isAllDay);
  }
  // TZ is put back as it was, or unset when it was unset, so later tests see the zone they started
  // with.
  if (saved) {
    setenv("TZ", savedZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// After every refusal the Work folder must hold only displayname. This is checked even for cases
// aimed at other folders, so a refusal that wrote into Work would show.
TEST_F(CalendarWriter, RefusalsLeaveTheFolderUnchanged) {
  // A regular file under the root named like a calendar, so creating a file inside it fails with
  // "Not a directory".
  std::ofstream(root / "File") << "not a folder";
  const std::string years = "The event's dates must lie between the years 1 and 3000.";
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    NewEvent event;
    std::string message;
  };
  // The start lies within year 3000, but the all-day end date is the following day, in year 3001,
  // so the event is refused.
  NewEvent allDayTooLate = event(32535172800, 32535172800);  // 3000-12-31T12:00Z
  allDayTooLate.allDay = true;
  NewEvent missing = event(0, 1);
  missing.calendar.identifier = "Gone";
  NewEvent file = event(0, 1);
  file.calendar.identifier = "File";
  NewEvent outside = event(0, 1);
  // "../Work" would reach the Work folder through the root, but the name check refuses it with its
  // own message before any file is written.
  outside.calendar.identifier = "../Work";
  // The end-before-start message shows both instants to the millisecond. In the second case
  // 10.0004 and 10.0002 would both show as .000, and that message names neither. -62135596801 is
  // one second before year 1 begins, and 32535216000 is the first second of year 3001, so both are
  // refused. The last three messages come from placing the file and end in the system's text for
  // the failure.
  const Case cases[] = {
      {"end before start", event(1714557600, 1714554000.25),
       "The event's end (2024-05-01T09:00:00.250Z) is before its start (2024-05-01T10:00:00.000Z)."},
      {"end before start within the same second", event(10.0004, 10.0002), "The event's end is before its start."},
      {"not a number", event(nan, 1), "The event's start and end must be valid dates."},
      {"year 3001", event(0, 32535216000), years},
      {"year 0", event(-62135596801, 0), years},
      {"huge", event(0, 1e300), years},
      {"all-day ending after 3000", allDayTooLate, years},
      {"missing folder", missing,
       "Could not save the event in " + (root / "Gone").string() + ": No such file or directory."},
      {"folder is a file", file, "Could not save the event in " + (root / "File").string() + ": Not a directory."},
      {"outside the root", outside, "The calendar \"../Work\" is not a calendar folder."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = writeCalendarEvent(root, c.event);
    // The loop stops at the first case that is not refused, because the check of the folder after
    // it would mean nothing.
    ASSERT_TRUE(std::holds_alternative<StoreError>(result));
    EXPECT_EQ(std::get<StoreError>(result).message, c.message);
    EXPECT_EQ(filesIn("Work"), std::vector<fs::path>{"displayname"});
  }
}

}  // namespace

}  // namespace orvane::calendar_vdir
