// Tests of the reader: the files of a calendar root read into the occurrences of a window.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/calendar/vdir/file_reader.h"

namespace orvane::calendar_vdir {

namespace {

namespace fs = std::filesystem;

// Instants written as UTC, the way the cases below give them.
double at(const char* utc) {
  // Parses "YYYYMMDDTHHMMSSZ" as UTC with timegm, so the result does not depend on TZ. The zeroed
  // tm leaves every field the format does not set at 0.
  std::tm tm{};
  strptime(utc, "%Y%m%dT%H%M%SZ", &tm);
  return static_cast<double>(timegm(&tm));
}

// Formats an instant back as UTC in the same form. The cast drops any fraction of a second;
// gmtime_r ignores TZ. The 16 characters and the terminator fit the 32-byte buffer.
std::string utc(double instant) {
  const auto t = static_cast<std::time_t>(instant);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

std::string describe(const std::vector<CalendarEvent>& events) {
  std::string out;
  for (const auto& e : events) {
    out += e.title.value_or("<none>") + " " + utc(e.startDate) + " " + utc(e.endDate) + (e.isAllDay ? " all-day" : "") +
           "\n";
  }
  return out;
}

// Wraps a body in a VCALENDAR with VERSION and PRODID, with CRLF line ends throughout.
std::string calendar(const std::string& body) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// Every VEVENT built here gets the same DTSTAMP line. The test of several masters writes two
// VEVENTs by hand so that their DTSTAMPs can differ.
std::string vevent(const std::string& lines) {
  return "BEGIN:VEVENT\r\nDTSTAMP:20260101T000000Z\r\n" + lines + "END:VEVENT\r\n";
}

/// One file's body, a window, and the occurrences expected in it.
struct OccurrenceCase {
  const char* name;
  std::string body;
  const char* from;
  const char* to;
  std::string expected;
};

// Each test gets a fresh root named after the process and runs with TZ set to Europe/Berlin, so
// floating times and dates resolve in one known zone that has changes of clocks.
class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("reader-test-" + std::to_string(::getpid()));
    // Clears anything an earlier run with the same process number left behind.
    fs::remove_all(root_);
    fs::create_directories(root_);
    const char* tz = std::getenv("TZ");
    savedTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  // Removes the root and restores TZ exactly: the saved value, or no TZ at all when there was
  // none.
  void TearDown() override {
    fs::remove_all(root_);
    if (savedTz_)
      setenv("TZ", savedTz_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

  // Creates any missing parent folders and writes in binary, so the CRLF line ends are kept; an
  // existing file is overwritten.
  fs::path write(const std::string& relative, const std::string& text) {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Every case is read from the same path, cal/item.ics, which each call overwrites, so no case
  // sees another's events.
  std::string readFile(const std::string& text, const char* start, const char* end) {
    return describe(readCalendarFile(write("cal/item.ics", text).string(), "Cal", at(start), at(end)));
  }

  // The array's size is a template parameter, so a table passes without its length.
  template <std::size_t N>
  void expectOccurrences(const OccurrenceCase (&cases)[N]) {
    for (const OccurrenceCase& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(readFile(calendar(c.body), c.from, c.to), c.expected);
    }
  }

  fs::path root_;
  std::optional<std::string> savedTz_;
};

// A table of cases, each a calendar text of its own; the length is the data.
TEST_F(ReaderTest, OccurrencesOfOneFile) {
  // 09:00 local in Berlin is 08:00Z while the zone is at UTC+1 and 07:00Z once it is at UTC+2
  // after the spring change, as the weekly case shows.
  const std::string berlinWeekly =
      "UID:w\r\nSUMMARY:W\r\nDTSTART;TZID=Europe/Berlin:20260316T090000\r\n"
      "DTEND;TZID=Europe/Berlin:20260316T100000\r\n";
  // The DURATION case starts at 12:00 local, 11:00Z at UTC+1. The nominal day lands on 12:00 local
  // the next day, 10:00Z at UTC+2, and the hour then gives 11:00Z: 24 h in all. The DATE without
  // an end runs 23:00Z to 22:00Z, the 23 hours of that local day. A floating 12:00 after the
  // change is 10:00Z. In the edges case the window is [12:00, 13:00): an event ending at 12:00 and
  // one starting at 13:00 are both out.
  const OccurrenceCase cases[] = {
      {"DTEND", vevent("UID:a\r\nSUMMARY:A\r\nDTSTART:20260310T120000Z\r\nDTEND:20260310T130000Z\r\n"),
       "20260310T000000Z", "20260311T000000Z", "A 20260310T120000Z 20260310T130000Z\n"},
      {"DURATION counts days nominally: P1DT1H over the spring change is 24 h",
       vevent("UID:a\r\nSUMMARY:A\r\nDTSTART;TZID=Europe/Berlin:20260328T120000\r\nDURATION:P1DT1H\r\n"),
       "20260328T000000Z", "20260331T000000Z", "A 20260328T110000Z 20260329T110000Z\n"},
      {"no end: a date lasts one local day, a time none",
       vevent("UID:a\r\nSUMMARY:Day\r\nDTSTART;VALUE=DATE:20260329\r\n") +
           vevent("UID:b\r\nSUMMARY:Moment\r\nDTSTART:20260329T120000\r\n"),
       "20260328T000000Z", "20260331T000000Z",
       "Day 20260328T230000Z 20260329T220000Z all-day\nMoment 20260329T100000Z 20260329T100000Z\n"},
      {"weekly in Berlin keeps its local time across the change of clocks",
       vevent(berlinWeekly + "RRULE:FREQ=WEEKLY;COUNT=3\r\n"), "20260101T000000Z", "20270101T000000Z",
       "W 20260316T080000Z 20260316T090000Z\nW 20260323T080000Z 20260323T090000Z\n"
       "W 20260330T070000Z 20260330T080000Z\n"},
      {"UNTIL in UTC is inclusive", vevent(berlinWeekly + "RRULE:FREQ=DAILY;UNTIL=20260318T080000Z\r\n"),
       "20260101T000000Z", "20270101T000000Z",
       "W 20260316T080000Z 20260316T090000Z\nW 20260317T080000Z 20260317T090000Z\n"
       "W 20260318T080000Z 20260318T090000Z\n"},
      {"EXDATE in another zone, RDATE with TZID, RDATE PERIOD",
       vevent(berlinWeekly + "RRULE:FREQ=DAILY;COUNT=3\r\nEXDATE:20260317T080000Z\r\n"
                             "RDATE;TZID=America/New_York:20260320T080000\r\n"
                             "RDATE;VALUE=PERIOD:20260321T100000Z/PT3H\r\n"),
       "20260101T000000Z", "20270101T000000Z",
       "W 20260316T080000Z 20260316T090000Z\nW 20260318T080000Z 20260318T090000Z\n"
       "W 20260320T120000Z 20260320T130000Z\nW 20260321T100000Z 20260321T130000Z\n"},
      {"a DATE exception removes the day of a timed series",
       vevent(berlinWeekly + "RRULE:FREQ=DAILY;COUNT=3\r\nEXDATE;VALUE=DATE:20260317\r\n"), "20260101T000000Z",
       "20270101T000000Z", "W 20260316T080000Z 20260316T090000Z\nW 20260318T080000Z 20260318T090000Z\n"},
      {"overrides: one moved, one cancelled, one moved into the window",
       vevent(berlinWeekly + "RRULE:FREQ=DAILY;COUNT=10\r\n") +
           vevent("UID:w\r\nRECURRENCE-ID;TZID=Europe/Berlin:20260317T090000\r\nSUMMARY:Moved\r\n"
                  "DTSTART;TZID=Europe/Berlin:20260317T150000\r\nDTEND;TZID=Europe/Berlin:20260317T153000\r\n") +
           vevent("UID:w\r\nRECURRENCE-ID:20260318T080000Z\r\nSTATUS:CANCELLED\r\nSUMMARY:W\r\n"
                  "DTSTART:20260318T080000Z\r\n") +
           vevent("UID:w\r\nRECURRENCE-ID;TZID=Europe/Berlin:20260325T090000\r\nSUMMARY:Early\r\n"
                  "DTSTART:20260316T120000Z\r\n"),
       "20260316T000000Z", "20260319T000000Z",
       "W 20260316T080000Z 20260316T090000Z\nEarly 20260316T120000Z 20260316T130000Z\n"
       "Moved 20260317T140000Z 20260317T143000Z\n"},
      {"an override without its series is an event of its own",
       vevent("UID:x\r\nRECURRENCE-ID:20260317T080000Z\r\nSUMMARY:Lone\r\nDTSTART:20260317T090000Z\r\n"
              "DURATION:PT1H\r\n"),
       "20260317T000000Z", "20260318T000000Z", "Lone 20260317T090000Z 20260317T100000Z\n"},
      {"a database zone wins over a VTIMEZONE of the same name; other names use the file's",
       "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
       "TZOFFSETFROM:+0500\r\nTZOFFSETTO:+0500\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
       "BEGIN:VTIMEZONE\r\nTZID:Custom India\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
       "TZOFFSETFROM:+0530\r\nTZOFFSETTO:+0530\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
           vevent("UID:a\r\nSUMMARY:Berlin\r\nDTSTART;TZID=Europe/Berlin:20260701T120000\r\n") +
           vevent("UID:b\r\nSUMMARY:India\r\nDTSTART;TZID=Custom India:20260701T120000\r\n") +
           vevent("UID:c\r\nSUMMARY:Unknown zone reads as local\r\nDTSTART;TZID=Nowhere/Else:20260701T120000\r\n") +
           vevent("UID:d\r\nSUMMARY:Floating\r\nDTSTART:20260701T120000\r\n"),
       "20260701T000000Z", "20260702T000000Z",
       "Berlin 20260701T100000Z 20260701T100000Z\nIndia 20260701T063000Z 20260701T063000Z\n"
       "Unknown zone reads as local 20260701T100000Z 20260701T100000Z\nFloating 20260701T100000Z 20260701T100000Z\n"},
      {"edges: an event ending at the window's start is out, one without duration at it is in",
       vevent("UID:a\r\nSUMMARY:Before\r\nDTSTART:20260310T110000Z\r\nDTEND:20260310T120000Z\r\n") +
           vevent("UID:b\r\nSUMMARY:Instant\r\nDTSTART:20260310T120000Z\r\n") +
           vevent("UID:c\r\nSUMMARY:At the end\r\nDTSTART:20260310T130000Z\r\nDTEND:20260310T140000Z\r\n"),
       "20260310T120000Z", "20260310T130000Z", "Instant 20260310T120000Z 20260310T120000Z\n"},
      {"an instant window holds an event without duration only at that instant",
       vevent("UID:a\r\nSUMMARY:Long ago\r\nDTSTART:20000101T000000Z\r\nDTEND:20000101T000000Z\r\n") +
           vevent("UID:b\r\nSUMMARY:Now\r\nDTSTART:20260310T120000Z\r\n") +
           vevent("UID:c\r\nSUMMARY:Around\r\nDTSTART:20260310T110000Z\r\nDTEND:20260310T130000Z\r\n") +
           vevent("UID:d\r\nSUMMARY:Ends now\r\nDTSTART:20260310T110000Z\r\nDTEND:20260310T120000Z\r\n"),
       "20260310T120000Z", "20260310T120000Z",
       "Now 20260310T120000Z 20260310T120000Z\nAround 20260310T110000Z 20260310T130000Z\n"},
      {"a window of ten years is cut to its first four",
       vevent("UID:a\r\nSUMMARY:Y\r\nDTSTART;VALUE=DATE:20200615\r\nRRULE:FREQ=YEARLY\r\n"), "20260101T000000Z",
       "20360101T000000Z",
       "Y 20260614T220000Z 20260615T220000Z all-day\nY 20270614T220000Z 20270615T220000Z all-day\n"
       "Y 20280614T220000Z 20280615T220000Z all-day\nY 20290614T220000Z 20290615T220000Z all-day\n"},
      {"DTSTART counts even when the rule would skip it; an event without DTSTART is none",
       vevent("UID:a\r\nSUMMARY:T\r\nDTSTART:20260106T090000Z\r\nRRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=2\r\n") +
           vevent("UID:b\r\nSUMMARY:No start\r\nDTEND:20260106T090000Z\r\n"),
       "20260101T000000Z", "20260201T000000Z",
       "T 20260106T090000Z 20260106T090000Z\nT 20260112T090000Z 20260112T090000Z\n"
       "T 20260119T090000Z 20260119T090000Z\n"},
  };
  // The cases run in table order, each a fresh file read over its own window.
  expectOccurrences(cases);
}

// Patterns of files that other programs write: a table of cases, each a calendar text of its own,
// whose length is the data.
TEST_F(ReaderTest, FilesOfOtherPrograms) {
  // A zone block under a name that is not in the time zone database, whose yearly rules give -0800
  // from the first Sunday of November and -0700 from the second Sunday of March.
  const std::string outlookZone =
      "BEGIN:VTIMEZONE\r\nTZID:Pacific Standard Time\r\nBEGIN:STANDARD\r\nDTSTART:16010101T020000\r\n"
      "TZOFFSETFROM:-0700\r\nTZOFFSETTO:-0800\r\nRRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=11\r\nEND:STANDARD\r\n"
      "BEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:-0800\r\nTZOFFSETTO:-0700\r\n"
      "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=2SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
  // 26 is the length of "TZID:Pacific Standard Time", so the copy's TZID gains " 1". It then no
  // longer matches the events' TZID and must not replace the first block.
  std::string misspelled = outlookZone;
  misspelled.replace(misspelled.find("TZID:Pacific Standard Time"), 26, "TZID:Pacific Standard Time 1");
  // Six daily occurrences at 10:00Z, an hour each, the series that the range cases below override.
  const std::string daily =
      "UID:d\r\nSUMMARY:Daily\r\nDTSTART:20260302T100000Z\r\nDTEND:20260302T110000Z\r\n"
      "RRULE:FREQ=DAILY;COUNT=6\r\n";
  // The first event reads 09:00 through the file's block; mid-March is after the second Sunday, so
  // -0700 gives 16:00Z. The name without a block reads as UTC in March, 09:00Z. The quoted name
  // with a doubled space reads as Berlin at UTC+2 in July, 07:00Z. With several masters, SEQUENCE
  // 2 beats 1, the later LAST-MODIFIED wins, then the later DTSTAMP; among equals the last in the
  // file wins. The override of "s" still applies to the winning master.
  const OccurrenceCase cases[] = {
      {"Windows zone names: with the file's VTIMEZONE, without one, and spelled apart from it",
       outlookZone + misspelled +
           vevent("UID:a\r\nSUMMARY:Outlook\r\nDTSTART;TZID=Pacific Standard Time:20260316T090000\r\n") +
           vevent("UID:b\r\nSUMMARY:No VTIMEZONE\r\nDTSTART;TZID=GMT Standard Time:20260317T090000\r\n") +
           vevent("UID:c\r\nSUMMARY:Quoted\r\nDTSTART;TZID=\"W. Europe  Standard Time\":20260701T090000\r\n"),
       "20260301T000000Z", "20260801T000000Z",
       "Outlook 20260316T160000Z 20260316T160000Z\nNo VTIMEZONE 20260317T090000Z 20260317T090000Z\n"
       "Quoted 20260701T070000Z 20260701T070000Z\n"},
      {"an all-day series whose override names its day with a time",
       vevent("UID:w\r\nSUMMARY:Weekly\r\nDTSTART;VALUE=DATE:20260302\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n") +
           vevent("UID:w\r\nRECURRENCE-ID;TZID=GMT Standard Time:20260309T000000\r\nSUMMARY:Moved\r\n"
                  "DTSTART;VALUE=DATE:20260310\r\n"),
       "20260301T000000Z", "20260401T000000Z",
       "Weekly 20260301T230000Z 20260302T230000Z all-day\nMoved 20260309T230000Z 20260310T230000Z all-day\n"
       "Weekly 20260315T230000Z 20260316T230000Z all-day\n"},
      {"a series with times whose override names its day with a date",
       vevent("UID:w\r\nSUMMARY:W\r\nDTSTART;TZID=Europe/Berlin:20260316T090000\r\nRRULE:FREQ=DAILY;COUNT=3\r\n") +
           vevent("UID:w\r\nRECURRENCE-ID;VALUE=DATE:20260317\r\nSUMMARY:Moved\r\n"
                  "DTSTART;TZID=Europe/Berlin:20260317T150000\r\n"),
       "20260301T000000Z", "20260401T000000Z",
       "W 20260316T080000Z 20260316T080000Z\nMoved 20260317T140000Z 20260317T140000Z\n"
       "W 20260318T080000Z 20260318T080000Z\n"},
      {"several masters of one UID: SEQUENCE, then LAST-MODIFIED, then DTSTAMP; overrides stay",
       vevent("UID:s\r\nSEQUENCE:2\r\nSUMMARY:Newest\r\nDTSTART:20260302T100000Z\r\nRRULE:FREQ=DAILY;COUNT=3\r\n") +
           vevent("UID:s\r\nSEQUENCE:1\r\nLAST-MODIFIED:20260301T000000Z\r\nSUMMARY:Older\r\n"
                  "DTSTART:20260302T120000Z\r\nRRULE:FREQ=DAILY;COUNT=3\r\n") +
           vevent("UID:s\r\nRECURRENCE-ID:20260303T100000Z\r\nSUMMARY:Moved\r\nDTSTART:20260303T150000Z\r\n") +
           vevent("UID:l\r\nLAST-MODIFIED:20260201T000000Z\r\nSUMMARY:Modified later\r\nDTSTART:20260305T100000Z\r\n") +
           vevent(
               "UID:l\r\nLAST-MODIFIED:20260101T000000Z\r\nSUMMARY:Modified earlier\r\nDTSTART:20260305T110000Z\r\n") +
           "BEGIN:VEVENT\r\nUID:t\r\nDTSTAMP:20260201T000000Z\r\nSUMMARY:Stamped later\r\n"
           "DTSTART:20260306T100000Z\r\nEND:VEVENT\r\n"
           "BEGIN:VEVENT\r\nUID:t\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Stamped earlier\r\n"
           "DTSTART:20260306T110000Z\r\nEND:VEVENT\r\n" +
           vevent("UID:e\r\nSUMMARY:First of equals\r\nDTSTART:20260307T100000Z\r\n") +
           vevent("UID:e\r\nSUMMARY:Last of equals\r\nDTSTART:20260307T110000Z\r\n"),
       "20260301T000000Z", "20260401T000000Z",
       "Newest 20260302T100000Z 20260302T100000Z\nMoved 20260303T150000Z 20260303T150000Z\n"
       "Newest 20260304T100000Z 20260304T100000Z\nModified later 20260305T100000Z 20260305T100000Z\n"
       "Stamped later 20260306T100000Z 20260306T100000Z\nLast of equals 20260307T110000Z 20260307T110000Z\n"},
      {"RANGE=THISANDFUTURE moves, lengthens and renames that occurrence and the later ones",
       vevent(daily) +
           vevent("UID:d\r\nRECURRENCE-ID;RANGE=THISANDFUTURE:20260304T100000Z\r\nSUMMARY:Later\r\n"
                  "DTSTART:20260304T130000Z\r\nDTEND:20260304T133000Z\r\n") +
           vevent("UID:d\r\nRECURRENCE-ID:20260306T100000Z\r\nSUMMARY:Single\r\nDTSTART:20260306T080000Z\r\n") +
           vevent("UID:d\r\nRECURRENCE-ID;RANGE=THISANDFUTURE:20260307T100000Z\r\nSUMMARY:Last\r\nDURATION:PT2H\r\n"),
       "20260301T000000Z", "20260401T000000Z",
       "Daily 20260302T100000Z 20260302T110000Z\nDaily 20260303T100000Z 20260303T110000Z\n"
       "Later 20260304T130000Z 20260304T133000Z\nLater 20260305T130000Z 20260305T133000Z\n"
       "Single 20260306T080000Z 20260306T090000Z\nLast 20260307T100000Z 20260307T120000Z\n"},
      {"a cancelled range ends the series there",
       vevent(daily) + vevent("UID:d\r\nRECURRENCE-ID;RANGE=THISANDFUTURE:20260305T100000Z\r\nSTATUS:CANCELLED\r\n"),
       "20260301T000000Z", "20260401T000000Z",
       "Daily 20260302T100000Z 20260302T110000Z\nDaily 20260303T100000Z 20260303T110000Z\n"
       "Daily 20260304T100000Z 20260304T110000Z\n"},
      {"floating times in a calendar that names X-WR-TIMEZONE; dates stay local",
       "X-WR-TIMEZONE:America/New_York\r\n" + vevent("UID:a\r\nSUMMARY:Floating\r\nDTSTART:20260305T090000\r\n") +
           vevent("UID:b\r\nSUMMARY:Zoned\r\nDTSTART;TZID=Europe/Berlin:20260305T090000\r\n") +
           vevent("UID:c\r\nSUMMARY:Day\r\nDTSTART;VALUE=DATE:20260306\r\n"),
       "20260305T000000Z", "20260307T000000Z",
       "Floating 20260305T140000Z 20260305T140000Z\nZoned 20260305T080000Z 20260305T080000Z\n"
       "Day 20260305T230000Z 20260306T230000Z all-day\n"},
  };
  // In the range case, the first override moves the start three hours later, shortens it to 30
  // minutes and renames it, for that day and the next. The single override at 08:00 has no end and
  // keeps the series' hour. The last range gives a duration only and keeps the 10:00 start.
  // Floating times under X-WR-TIMEZONE read as New York, 09:00 at UTC-5 being 14:00Z, while the
  // zoned event and the date stay in Berlin.
  expectOccurrences(cases);
}

// Apple iCal 1.x and converters write X-WR-TIMEZONE with a VALUE parameter, which RFC 5545
// allows on any property ("VALUE" is one of the "icalparameter"s of every "x-prop").
TEST_F(ReaderTest, CalendarZoneWithAValueParameter) {
  // 09:00 in Los Angeles at UTC-8 is 17:00Z. In both cases the calendar's zone is applied as if
  // the parameter were not there.
  const OccurrenceCase cases[] = {
      {"VALUE=TEXT",
       "X-WR-TIMEZONE;VALUE=TEXT:America/Los_Angeles\r\n" +
           vevent("UID:a\r\nSUMMARY:Floating\r\nDTSTART:20260305T090000\r\nDTEND:20260305T100000\r\n"),
       "20260305T000000Z", "20260306T000000Z", "Floating 20260305T170000Z 20260305T180000Z\n"},
      {"an unknown parameter",
       "X-WR-TIMEZONE;X-ANY=1:America/Los_Angeles\r\n" +
           vevent("UID:a\r\nSUMMARY:Floating\r\nDTSTART:20260305T090000\r\n"),
       "20260305T000000Z", "20260306T000000Z", "Floating 20260305T170000Z 20260305T170000Z\n"},
  };
  expectOccurrences(cases);
}

// RFC 5545, 3.3.5: "If, based on the definition of the referenced time zone, the local time
// described occurs more than once (when changing from daylight to standard time), the DATE-TIME
// value refers to the first occurrence of the referenced time. Thus,
// TZID=America/New_York:20071104T013000 indicates November 4, 2007 at 1:30 A.M. EDT (UTC-04:00).
// If the local time described does not occur (when changing from standard to daylight time), the
// DATE-TIME value is interpreted using the UTC offset before the gap in local time. Thus,
// TZID=America/New_York:20070311T023000 indicates March 11, 2007 at 3:30 A.M. EDT (UTC-04:00),
// one hour after 1:30 A.M. EST (UTC-05:00)." Floating times in local time (here Europe/Berlin,
// whose clocks go forward from 02:00 on 2026-03-29 and back from 03:00 on 2026-10-25) alike.
TEST_F(ReaderTest, LocalTimesInAGapOrAFold) {
  // An empty end string leaves out the DTEND line, so the event has no duration.
  const auto newYork = [](const char* uid, const char* start, const char* end) {
    return vevent(std::string("UID:") + uid + "\r\nSUMMARY:" + uid + "\r\nDTSTART;TZID=America/New_York:" + start +
                  "\r\n" + (*end ? std::string("DTEND;TZID=America/New_York:") + end + "\r\n" : ""));
  };
  // The gap's 02:30 does not exist and takes -0500, the offset before the gap: 07:30Z. The fold's
  // 01:30 takes its first occurrence, at -0400: 05:30Z. 01:00 to 02:00 on the gap day reads 06:00Z
  // to 07:00Z, an hour. The daily series gives 07:30Z on the day before and on the gap day, then
  // 06:30Z at -0400. In Berlin, 02:30 in the gap reads at +0100, 01:30Z; 02:30 in the fold reads
  // at the first offset, +0200, 00:30Z.
  const OccurrenceCase cases[] = {
      {"the examples: in the gap, the offset before it; in the fold, the first",
       newYork("Gap", "20070311T023000", "") + newYork("Fold", "20071104T013000", ""), "20070301T000000Z",
       "20071201T000000Z", "Gap 20070311T073000Z 20070311T073000Z\nFold 20071104T053000Z 20071104T053000Z\n"},
      {"an hour that ends in the gap lasts an hour", newYork("Before the gap", "20070311T010000", "20070311T020000"),
       "20070311T000000Z", "20070312T000000Z", "Before the gap 20070311T060000Z 20070311T070000Z\n"},
      {"an hour that ends in the fold ends at its first",
       newYork("Into the fold", "20071104T003000", "20071104T013000"), "20071104T000000Z", "20071105T000000Z",
       "Into the fold 20071104T043000Z 20071104T053000Z\n"},
      {"a daily series through the gap",
       vevent("UID:d\r\nSUMMARY:Daily\r\nDTSTART;TZID=America/New_York:20070310T023000\r\nDURATION:PT1H\r\n"
              "RRULE:FREQ=DAILY;COUNT=3\r\n"),
       "20070301T000000Z", "20070401T000000Z",
       "Daily 20070310T073000Z 20070310T083000Z\nDaily 20070311T073000Z 20070311T083000Z\n"
       "Daily 20070312T063000Z 20070312T073000Z\n"},
      {"floating times in local time",
       vevent("UID:g\r\nSUMMARY:Local gap\r\nDTSTART:20260329T023000\r\n") +
           vevent("UID:f\r\nSUMMARY:Local fold\r\nDTSTART:20261025T023000\r\n"),
       "20260301T000000Z", "20261101T000000Z",
       "Local gap 20260329T013000Z 20260329T013000Z\nLocal fold 20261025T003000Z 20261025T003000Z\n"},
  };
  expectOccurrences(cases);
}

// Lotus Notes names the time of each change of offset in its zone rules.
TEST_F(ReaderTest, ZoneRulesThatNameTheTimeOfTheChange) {
  // The extra rule parts go into both the standard and the daylight rule of one block.
  const auto zone = [](const std::string& extra) {
    return "BEGIN:VTIMEZONE\r\nTZID:Eastern\r\nBEGIN:STANDARD\r\nDTSTART:19501105T020000\r\nTZOFFSETFROM:-0400\r\n"
           "TZOFFSETTO:-0500\r\nRRULE:FREQ=YEARLY;" +
           extra +
           "BYDAY=1SU;BYMONTH=11\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19500312T020000\r\n"
           "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nRRULE:FREQ=YEARLY;" +
           extra + "BYDAY=2SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
  };
  // A summer event and a winter one: 10:00 at -0400 is 14:00Z, and 10:00 at -0500 is 15:00Z.
  const std::string events = vevent("UID:s\r\nSUMMARY:Summer\r\nDTSTART;TZID=Eastern:20260610T100000\r\n") +
                             vevent("UID:w\r\nSUMMARY:Winter\r\nDTSTART;TZID=Eastern:20261210T100000\r\n");
  // Both cases expect the same instants, so naming the hour, minute or second of the change must
  // not change the offsets.
  const std::string expected = "Summer 20260610T140000Z 20260610T140000Z\nWinter 20261210T150000Z 20261210T150000Z\n";
  const OccurrenceCase cases[] = {
      {"BYHOUR and BYMINUTE", zone("BYMINUTE=0;BYHOUR=2;") + events, "20260101T000000Z", "20270101T000000Z", expected},
      {"BYSECOND too", zone("BYHOUR=2;BYMINUTE=0;BYSECOND=0;") + events, "20260101T000000Z", "20270101T000000Z",
       expected},
  };
  expectOccurrences(cases);
}

// Exchange, through Thunderbird, names a zone " 1". RFC 5545 takes a parameter's value and a
// property's value as written after "=" and ":", so TZID= 1 names the VTIMEZONE whose TZID is " 1".
TEST_F(ReaderTest, ZoneNamesThatStartWithASpace) {
  // A block whose TZID is a space and "1", at +0530 all year, so 12:00 to 13:00 reads 06:30Z to
  // 07:30Z.
  const std::string zone =
      "BEGIN:VTIMEZONE\r\nTZID: 1\r\nBEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nTZOFFSETFROM:+0530\r\n"
      "TZOFFSETTO:+0530\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  const OccurrenceCase cases[] = {
      {"the parameter names the zone",
       zone + vevent("UID:a\r\nSUMMARY:Spaced\r\nDTSTART;TZID= 1:20260701T120000\r\n"
                     "DTEND;TZID= 1:20260701T130000\r\n"),
       "20260701T000000Z", "20260702T000000Z", "Spaced 20260701T063000Z 20260701T073000Z\n"},
  };
  expectOccurrences(cases);
}

// Exports repeat one VTIMEZONE in each file, and different producers give different rules the
// same TZID: each file's times are read in its own block's rules, however many files share it.
TEST_F(ReaderTest, EachFileReadsItsOwnZoneOfAName) {
  // Every file uses the same TZID, but its offsets are given by the caller, so two files can
  // define the name differently.
  const auto custom = [](const char* standard, const char* daylight) {
    return std::string(
               "BEGIN:VTIMEZONE\r\nTZID:Customized Time Zone\r\nBEGIN:STANDARD\r\nDTSTART:16010101T030000\r\n") +
           "TZOFFSETFROM:" + daylight + "\r\nTZOFFSETTO:" + standard +
           "\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\n"
           "DTSTART:16010101T020000\r\nTZOFFSETFROM:" +
           standard + "\r\nTZOFFSETTO:" + daylight +
           "\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
  };
  // One event at 10:00 in the shared TZID, named by its UID.
  const auto meeting = [](const std::string& uid) {
    return vevent("UID:" + uid + "\r\nSUMMARY:" + uid + "\r\nDTSTART;TZID=Customized Time Zone:20260610T100000\r\n");
  };
  std::string expected;
  // Even files define +0100/+0200, so June's 10:00 at +0200 is 08:00Z. Odd files define
  // -0500/-0400, so 10:00 at -0400 is 14:00Z. The expected text follows the files 0 to 5.
  for (int i = 0; i < 6; ++i) {
    const bool east = i % 2 == 0;
    const std::string uid = std::string(east ? "east" : "west") + std::to_string(i);
    write("cal/" + std::to_string(i) + ".ics",
          calendar((east ? custom("+0100", "+0200") : custom("-0500", "-0400")) + meeting(uid)));
    expected += uid + (east ? " 20260610T080000Z 20260610T080000Z\n" : " 20260610T140000Z 20260610T140000Z\n");
  }
  // With two workers, files that share the zone's name are parsed at the same time. The result
  // must still match one worker exactly, in values and in order.
  for (const int workers : {1, 2}) {
    SCOPED_TRACE(workers);
    EXPECT_EQ(describe(readCalendarEvents(root_.string(), at("20260601T000000Z"), at("20260701T000000Z"), workers)),
              expected);
  }
}

// RFC 5545, 3.8.1.11: STATUS:CANCELLED says that the event is cancelled, whether the component
// stands for a single event, a whole series or one occurrence of it.
TEST_F(ReaderTest, CancelledEventsAreNotListed) {
  // The folded case splits STATUS from its value across lines, so the line must be unfolded before
  // the status is seen. A cancelled series drops every occurrence except an override that says
  // CONFIRMED.
  const OccurrenceCase cases[] = {
      {"a single event",
       vevent("UID:a\r\nSUMMARY:Cancelled\r\nSTATUS:CANCELLED\r\nDTSTART:20260310T120000Z\r\n") +
           vevent("UID:b\r\nSUMMARY:Confirmed\r\nSTATUS:CONFIRMED\r\nDTSTART:20260310T130000Z\r\n"),
       "20260310T000000Z", "20260311T000000Z", "Confirmed 20260310T130000Z 20260310T130000Z\n"},
      {"folded after its name",
       vevent("UID:a\r\nSUMMARY:Cancelled\r\nSTATUS\r\n :CANCELLED\r\nDTSTART:20260310T120000Z\r\n"),
       "20260310T000000Z", "20260311T000000Z", ""},
      {"a whole series",
       vevent(
           "UID:s\r\nSUMMARY:Series\r\nSTATUS:CANCELLED\r\nDTSTART:20260310T120000Z\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"),
       "20260310T000000Z", "20260320T000000Z", ""},
      {"a series whose overrides say otherwise keeps them",
       vevent(
           "UID:s\r\nSUMMARY:Series\r\nSTATUS:CANCELLED\r\nDTSTART:20260310T120000Z\r\nRRULE:FREQ=DAILY;COUNT=3\r\n") +
           vevent("UID:s\r\nRECURRENCE-ID:20260311T120000Z\r\nSUMMARY:Held\r\nSTATUS:CONFIRMED\r\n"
                  "DTSTART:20260311T150000Z\r\n"),
       "20260310T000000Z", "20260320T000000Z", "Held 20260311T150000Z 20260311T150000Z\n"},
  };
  expectOccurrences(cases);
}

// Holiday feeds end a day on the day itself. RFC 5545, 3.6.1: "For cases where a "VEVENT"
// calendar component specifies a "DTSTART" property with a DATE value type but no "DTEND" nor
// "DURATION" property, the event's duration is taken to be one day."
TEST_F(ReaderTest, AllDayEventsThatEndOnTheirStart) {
  // A DATE end equal to the start is read as one day. The event is kept even though the window
  // starts halfway through it. The day is a Berlin day at UTC+1: 23:00Z to 23:00Z.
  const OccurrenceCase cases[] = {
      {"single, in a window that starts during its day",
       vevent("UID:a\r\nSUMMARY:New Year\r\nDTSTART:20190101\r\nDTEND:20190101\r\n"), "20190101T120000Z",
       "20190102T000000Z", "New Year 20181231T230000Z 20190101T230000Z all-day\n"},
      {"recurring",
       vevent("UID:a\r\nSUMMARY:New Year\r\nDTSTART;VALUE=DATE:20190101\r\nDTEND;VALUE=DATE:20190101\r\n"
              "RRULE:FREQ=YEARLY\r\n"),
       "20200101T120000Z", "20200102T000000Z", "New Year 20191231T230000Z 20200101T230000Z all-day\n"},
  };
  expectOccurrences(cases);
}

// Outlook-style files end a zoned start with a floating time; it is read in the start's zone.
TEST_F(ReaderTest, FloatingEndOfAZonedStart) {
  // The floating end reads in the start's zone: 10:00 in New York at UTC-5 is 15:00Z. With a UTC
  // start the floating end reads as UTC. In the override case the unmoved occurrence has no end,
  // so it is an instant, while the moved one runs 16:00Z to 17:00Z.
  const OccurrenceCase cases[] = {
      {"single",
       vevent("UID:a\r\nSUMMARY:Call\r\nDTSTART;TZID=America/New_York:20260305T090000\r\nDTEND:20260305T100000\r\n"),
       "20260305T000000Z", "20260306T000000Z", "Call 20260305T140000Z 20260305T150000Z\n"},
      {"recurring",
       vevent("UID:a\r\nSUMMARY:Call\r\nDTSTART;TZID=America/New_York:20260305T090000\r\nDTEND:20260305T100000\r\n"
              "RRULE:FREQ=DAILY;COUNT=2\r\n"),
       "20260305T000000Z", "20260310T000000Z",
       "Call 20260305T140000Z 20260305T150000Z\nCall 20260306T140000Z 20260306T150000Z\n"},
      {"in UTC", vevent("UID:a\r\nSUMMARY:Call\r\nDTSTART:20260305T090000Z\r\nDTEND:20260305T100000\r\n"),
       "20260305T000000Z", "20260306T000000Z", "Call 20260305T090000Z 20260305T100000Z\n"},
      {"an override",
       vevent(
           "UID:s\r\nSUMMARY:Call\r\nDTSTART;TZID=America/New_York:20260305T090000\r\nRRULE:FREQ=DAILY;COUNT=2\r\n") +
           vevent("UID:s\r\nRECURRENCE-ID;TZID=America/New_York:20260306T090000\r\nSUMMARY:Moved\r\n"
                  "DTSTART;TZID=America/New_York:20260306T110000\r\nDTEND:20260306T120000\r\n"),
       "20260305T000000Z", "20260310T000000Z",
       "Call 20260305T140000Z 20260305T140000Z\nMoved 20260306T160000Z 20260306T170000Z\n"},
  };
  expectOccurrences(cases);
}

// Every value of an EXDATE or RDATE line counts, however many the line holds.
TEST_F(ReaderTest, LongListsOfDates) {
  // Each list is 630 comma-separated values on a single EXDATE or RDATE line, one a day at 09:00Z.
  std::string exdates, rdates;
  for (int day = 0; day < 630; ++day) {
    // The exceptions fall on the first 630 days of the 640 the rule gives.
    exdates += (day ? "," : "") + utc(at("20250101T090000Z") + day * 86400.0);
    // The added dates start in a later year, apart from the rule's days.
    rdates += (day ? "," : "") + utc(at("20300101T090000Z") + day * 86400.0);
  }
  const std::string body = vevent(
      "UID:x\r\nSUMMARY:X\r\nDTSTART:20250101T090000Z\r\nRRULE:FREQ=DAILY;COUNT=640\r\n"
      "EXDATE:" +
      exdates + "\r\nRDATE:" + rdates + "\r\n");
  const std::string path = write("cal/lists.ics", calendar(body)).string();
  // 640 occurrences less 630 exceptions leaves 10.
  EXPECT_EQ(readCalendarFile(path, "Cal", at("20250101T000000Z"), at("20261101T000000Z")).size(), 10u);
  // Two years hold all 630 added dates, and no occurrence of the rule falls there.
  EXPECT_EQ(readCalendarFile(path, "Cal", at("20300101T000000Z"), at("20320101T000000Z")).size(), 630u);
}

// Texts keep their surrounding white space, and a property present but empty is "" rather than
// unset. A folded line loses only the one space that starts its continuation, so "Team" joins " \,
// meeting". An uppercase \N is a newline too. A lowercase property name is still read, and a
// quoted parameter value may hold ";" and ":". Only the first SUMMARY counts. A byte that is not
// UTF-8 becomes U+FFFD, and an exact copy that no longer agrees with SUMMARY is ignored.
TEST_F(ReaderTest, TextsAsTheFileHoldsThem) {
  struct Case {
    const char* name;
    std::string lines;
    std::optional<std::string> title, location, notes;
  };
  const Case cases[] = {
      {"white space at both ends", "SUMMARY:Good Friday \r\nLOCATION:   \r\nDESCRIPTION:\t notes \t\r\n",
       "Good Friday ", "   ", "\t notes \t"},
      {"an empty title", "SUMMARY:\r\n", "", std::nullopt, std::nullopt},
      {"folded at a space, escaped, in lower case, with parameters",
       "summary;LANGUAGE=de:Team\r\n  \\, meeting\\; \\N \r\nLOCATION;ALTREP=\"cid:a;b:c\":Room \\\\ 4\r\n",
       "Team , meeting; \n ", "Room \\ 4", std::nullopt},
      {"the first of each counts", "SUMMARY:One\r\nSUMMARY:Two\r\n", "One", std::nullopt, std::nullopt},
      {"bytes that are not UTF-8", "SUMMARY:caf\xe9 \r\n", "caf\xef\xbf\xbd ", std::nullopt, std::nullopt},
      {"a copy of the exact text that no longer agrees", "SUMMARY:Edited\r\nX-ORVANE-EXACT-SUMMARY:IFRlYW0g\r\n",
       "Edited", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rewrites cal/texts.ics with a one-event file in the window, and exactly one event
    // must come back.
    const auto events = readCalendarFile(
        write("cal/texts.ics", calendar(vevent("UID:t\r\nDTSTART:20260310T120000Z\r\n" + c.lines))).string(), "Cal",
        at("20260310T000000Z"), at("20260311T000000Z"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].title, c.title);
    EXPECT_EQ(events[0].location, c.location);
    EXPECT_EQ(events[0].notes, c.notes);
  }
}

// Inputs made to exhaust the reader: each ends in bounded time and memory, and reads as stated. A
// table of cases; the length is their texts.
TEST_F(ReaderTest, HostileFilesEndInBoundedTime) {
  // Concatenates `times` copies of `text`, reserving the whole length up front.
  const auto repeated = [](const std::string& text, int times) {
    std::string out;
    out.reserve(text.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  // Concatenates `times` pieces, each with its index between `before` and `after`, so every piece
  // differs.
  const auto numbered = [](const std::string& before, const std::string& after, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += before + std::to_string(i) + after;
    return out;
  };
  // 7,899 events, one at the start of each year from 2101 to 9999, in a zone that only the file
  // defines.
  std::string farYears;
  for (int year = 2101; year <= 9999; ++year) {
    farYears += vevent("UID:f" + std::to_string(year) + "\r\nDTSTART;TZID=Local Zone:" + std::to_string(year) +
                       "0101T000000\r\n");
  }
  // A zone whose rules start in year 1: +0100 from the last Sunday of October, +0200 from the last
  // Sunday of March.
  const std::string localZone =
      "BEGIN:VTIMEZONE\r\nTZID:Local Zone\r\nBEGIN:STANDARD\r\nDTSTART:00010101T030000\r\nTZOFFSETFROM:+0200\r\n"
      "TZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\n"
      "DTSTART:00010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
      "END:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
  // One plain event inside the window. A case that appends it expects 1 when the rest of the file
  // is read and 0 when the whole file is given up.
  const std::string event = vevent("UID:e\r\nSUMMARY:E\r\nDTSTART:20260310T120000Z\r\n");
  struct Case {
    const char* name;
    std::string text;
    std::size_t events;
  };
  // Expected counts: 500,000 nested unknown components give 0, even with the plain event after
  // them. A zone that changes every minute still lets its one event through. 100 zones of costly
  // rules give 0. A series every minute over the one-day window gives 24 × 60 occurrences despite
  // 50,000 other properties. A 15 MB description, under the 16 MB a file may have, gives 1. A 15
  // MB UID and 300,000 exceptions give 0.
  const Case cases[] = {
      {"500,000 nested components",
       "BEGIN:VCALENDAR\r\n" + repeated("BEGIN:X-A\r\n", 500'000) + repeated("END:X-A\r\n", 500'000) + event +
           "END:VCALENDAR\r\n",
       0},
      {"a zone whose observance repeats every minute",
       calendar(
           "BEGIN:VTIMEZONE\r\nTZID:Hostile\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nRRULE:FREQ=MINUTELY\r\n"
           "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
           vevent("UID:z\r\nDTSTART;TZID=Hostile:20260310T120000\r\n")),
       1},
      {"zones whose changes cost more than the budget",
       calendar(numbered("BEGIN:VTIMEZONE\r\nTZID:Z",
                         "\r\nBEGIN:STANDARD\r\nDTSTART:00010101T000000\r\n"
                         "RRULE:FREQ=YEARLY;BYMONTH=10;BYMONTHDAY=1,2,3,4,5,6,7\r\nTZOFFSETFROM:+0100\r\n"
                         "TZOFFSETTO:+0000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n",
                         100) +
                event),
       0},
      {"events of the years up to 9999 in a zone of the file", calendar(localZone + farYears), 0},
      {"40,000 exact copies of a title",
       calendar(vevent("UID:x\r\nDTSTART:20260310T120000Z\r\n" + repeated("X-ORVANE-EXACT-SUMMARY:IA==\r\n", 40'000))),
       1},
      {"50,000 other properties on a series every minute",
       calendar(vevent("UID:p\r\nDTSTART:20260310T000000Z\r\nRRULE:FREQ=MINUTELY\r\n" +
                       numbered("X-PROP-", ":value\r\n", 50'000))),
       24 * 60},
      {"a description of 15 MB on one line",
       calendar(vevent("UID:l\r\nDTSTART:20260310T120000Z\r\nDESCRIPTION:" + std::string(15 << 20, 'a') + "\r\n")), 1},
      {"a UID of 15 MB", calendar(vevent("UID:" + std::string(15 << 20, 'u') + "\r\nDTSTART:20260310T120000Z\r\n")), 0},
      {"300,000 exceptions",
       calendar(vevent("UID:e\r\nDTSTART:20260310T000000Z\r\nRRULE:FREQ=HOURLY\r\nEXDATE:" +
                       numbered("2027", "T000000Z,", 300'000) + "\r\n")),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case rewrites the same file.
    const std::string path = write("hostile/file.ics", c.text).string();
    const auto began = std::chrono::steady_clock::now();
    // A one-day window with its own budget, since readCalendarFile without a listing makes one.
    const auto events = readCalendarFile(path, "Hostile", at("20260310T000000Z"), at("20260311T000000Z"));
    // The read of each file must end within 5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    EXPECT_EQ(events.size(), c.events);
  }
}

TEST_F(ReaderTest, EventFields) {
  // The first event has a UID, escapes, a non-UTF-8 byte and a newline escape. The second has no
  // UID, so it takes its identifier from the file's name.
  const std::string body = vevent(
                               "UID:series@x\r\nSUMMARY:Caf\xe9 \\, r\\nsum\xc3\xa9\r\nLOCATION:Room\r\n"
                               "DESCRIPTION:Line one\\nLine two\r\nDTSTART:20260310T120000Z\r\n") +
                           vevent("SUMMARY:No UID\r\nDTSTART:20260310T130000Z\r\n");
  const auto events = readCalendarFile(write("cal/file-name.ics", calendar(body)).string(), "Title",
                                       at("20260310T000000Z"), at("20260311T000000Z"));
  ASSERT_EQ(events.size(), 2u);
  // With a UID, both identifiers are that UID.
  EXPECT_EQ(events[0].eventIdentifier, "series@x");
  EXPECT_EQ(events[0].calendarItemIdentifier, "series@x");
  EXPECT_EQ(events[0].title, "Caf\xef\xbf\xbd , r\nsum\xc3\xa9");  // a Latin-1 byte becomes U+FFFD
  EXPECT_EQ(events[0].location, "Room");
  EXPECT_EQ(events[0].notes, "Line one\nLine two");
  EXPECT_EQ(events[0].calendarTitle, "Title");
  // Without a UID, the identifier is the file's name less ".ics", here "file-name".
  EXPECT_EQ(events[1].eventIdentifier, "file-name");
  EXPECT_FALSE(events[1].location.has_value());
  EXPECT_FALSE(events[1].notes.has_value());
}

// Only .ics entries that are readable files directly inside a calendar folder under the root
// count. Files that are not iCalendar, binary or cut short, and other file names, add nothing. A
// folder starting with a dot is skipped, and so is a file directly under the root.
TEST_F(ReaderTest, CalendarRootFoldersAndBadFiles) {
  const auto one = [](const char* uid, const char* title) {
    return calendar(vevent(std::string("UID:") + uid + "\r\nSUMMARY:" + title + "\r\nDTSTART:20260310T120000Z\r\n"));
  };
  write("work/displayname", "Work Calendar\n");
  write("work/b.ics", one("b", "Second"));
  write("work/a.ics", one("a", "First"));
  write("work/notes.txt", one("t", "Not an ics file"));
  write("work/junk.ics", "this is not iCalendar\n");
  write("work/binary.ics", std::string("\0\xff\xfe BEGIN:VCALENDAR\0\0", 21));
  write("work/truncated.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:t\r\nSUMMARY:Truncated\r\nDTSTART:2026031");
  write("home/c.ics", one("c", "Home"));
  write(".hidden/d.ics", one("d", "Hidden folder"));
  write("loose.ics", one("e", "Not in a calendar folder"));
  // A FIFO named like a calendar file, which must be skipped rather than read.
  ASSERT_EQ(::mkfifo((root_ / "work/fifo.ics").c_str(), 0600), 0);
  // Its folder is then titled by its own name, "home".
  ASSERT_EQ(::mkfifo((root_ / "home/displayname").c_str(), 0600), 0);  // would block a plain open
  // A symlink to itself, which cannot be resolved.
  fs::create_symlink("loop.ics", root_ / "work/loop.ics");
  // A symlink to a folder with an .ics name, which is not a file and adds nothing.
  fs::create_symlink(root_ / "work", root_ / "home/linked-folder.ics");
  // A folder with an .ics name, likewise not a file.
  fs::create_directories(root_ / "work/nested.ics");

  const auto events = readCalendarEvents(root_.string(), at("20260310T000000Z"), at("20260311T000000Z"));
  std::string listed;
  for (const auto& e : events) listed += *e.calendarTitle + ": " + e.title.value_or("<none>") + "\n";
  // "home" comes before the Work folder, and a.ics before b.ics although b.ics was written first,
  // so the order does not follow the order of writing.
  EXPECT_EQ(listed, "home: Home\nWork Calendar: First\nWork Calendar: Second\n");
  // A root that does not exist gives an empty list rather than an error.
  EXPECT_TRUE(readCalendarEvents((root_ / "missing").string(), 0, 1e10).empty());
}

// February never has a 30th day, so these rules, monthly and secondly alike, never match however
// far they are expanded.
TEST_F(ReaderTest, HostileRulesEndInBoundedTime) {
  std::string body;
  for (int i = 0; i < 20; ++i) {
    body += vevent("UID:h" + std::to_string(i) +
                   "\r\nSUMMARY:H\r\nDTSTART:19700101T000000Z\r\n"
                   "RRULE:FREQ=" +
                   (i % 2 ? "SECONDLY" : "MONTHLY") + ";BYMONTH=2;BYMONTHDAY=30\r\n");
  }
  // A secondly rule whose count of two billion seconds reaches past the window from its start long
  // before it.
  body += vevent("UID:s\r\nSUMMARY:S\r\nDTSTART:19700101T000000Z\r\nRRULE:FREQ=SECONDLY;COUNT=2000000000\r\n");
  write("cal/hostile.ics", calendar(body));
  // A plain event in the window, which must still be listed beside the costly file.
  write("cal/fine.ics", calendar(vevent("UID:f\r\nSUMMARY:Fine\r\nDTSTART:20260310T120000Z\r\n")));
  const auto began = std::chrono::steady_clock::now();
  const auto events = readCalendarEvents(root_.string(), at("20260310T000000Z"), at("20260311T000000Z"));
  // The whole listing must end within 10 s, and the fine event must still be there, last.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().title, "Fine");

  // A rule that really has millions of occurrences in the window keeps a bounded number of them.
  const auto dense = readCalendarFile(
      write("dense/dense.ics",
            calendar(vevent("UID:d\r\nSUMMARY:D\r\nDTSTART:20260101T000000Z\r\nRRULE:FREQ=SECONDLY\r\n")))
          .string(),
      "Dense", at("20260101T000000Z"), at("20270101T000000Z"));
  // Enough are kept to show the rule was expanded, but no more than 100,000.
  EXPECT_GT(dense.size(), 1000u);
  EXPECT_LE(dense.size(), 100'000u);
}

}  // namespace

}  // namespace orvane::calendar_vdir
