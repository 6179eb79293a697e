// Zones of the system's time zone database against the same zone files as Python's zoneinfo reads
// them (zone_database_cases.py): times around every change of offset and in the middle of every
// period from 1970 to 2040, and daily and weekly series across changes, for every zone.
#include "platform/linux/calendar/ical/item_occurrences.h"
#include "platform/linux/calendar/ical/zones_and_times.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::ical {

namespace {

std::string stamp(WallSeconds wall) {
  const icaltimetype time = icalTimeOf(wall, false);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", time.year, time.month, time.day, time.hour, time.minute,
                time.second);
  return text;
}

/// The starts of the occurrences of one event of a minute from `start` in `tzid`, with `rule`.
std::vector<int64_t> startsOf(const std::string& tzid, WallSeconds start, const std::string& rule, double from,
                              double to) {
  const std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvane//Tests//EN\r\nBEGIN:VEVENT\r\n"
      "UID:zone\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;TZID=" +
      tzid + ":" + stamp(start) + "\r\nDURATION:PT1M\r\n" + rule + "SUMMARY:Zone\r\n" +
      "END:VEVENT\r\nEND:VCALENDAR\r\n";
  FileBudget budget{kStepsPerCalendarItem, kOccurrencesPerCalendarItem,
                    std::chrono::steady_clock::now() + kTimePerCalendarItem};
  int64_t bytes = 1 << 20;
  std::vector<CalendarEvent> events;
  EXPECT_TRUE(appendItemOccurrences(text, "zone", "Zones", Window{from, to}, budget, bytes, events)) << text;
  std::vector<int64_t> starts;
  for (const CalendarEvent& event : events) starts.push_back(static_cast<int64_t>(event.startDate));
  return starts;
}

TEST(ZoneDatabaseTest, ReportedTimesListAsTheZoneFilesSay) {
  struct Case {
    const char* tzid;
    WallSeconds start;
    int64_t expected;
  };
  const Case cases[] = {
      // 2013 to 2016's summers: the zone file's rules change from year to year
      {"Asia/Jerusalem", daysFromCivil(2014, 7, 1) * kSecondsPerDay + 10 * 3600,
       daysFromCivil(2014, 7, 1) * kSecondsPerDay + 7 * 3600},
      // past the file's last transition, from the rule at its end
      {"America/St_Johns", daysFromCivil(2038, 7, 11) * kSecondsPerDay + 2 * 3600 + 1800,
       daysFromCivil(2038, 7, 11) * kSecondsPerDay + 5 * 3600},
  };
  for (const Case& c : cases) {
    const auto expected = static_cast<double>(c.expected);
    EXPECT_EQ(startsOf(c.tzid, c.start, "", expected - kSecondsPerDay, expected + kSecondsPerDay),
              std::vector<int64_t>{c.expected})
        << c.tzid;
  }
}

/// The cases as Python's zoneinfo gives them for the database's folder.
std::string casesFromZoneinfo() {
  std::string folder;
  for (const char c : zoneDatabaseFolder()) folder += c == '\'' ? std::string("'\\''") : std::string(1, c);
  const std::string command =
      "/usr/bin/python3 '" ORVANE_SOURCE_DIR "/platform/linux/calendar/ical/zone_database_cases.py' '" + folder + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string text;
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  return ::pclose(pipe) == 0 ? text : "";
}

TEST(ZoneDatabaseTest, EveryZoneAsItsZoneFileStatesIt) {
  std::istringstream lines(casesFromZoneinfo());
  std::string name;
  Zone zone = nullptr;
  int zones = 0;
  int mismatches = 0;  // of the current zone; the first few are shown
  int total = 0;
  const auto report = [&](const std::string& what) {
    ++total;
    if (++mismatches <= 3) ADD_FAILURE() << name << ": " << what;
  };
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "zone") {
      fields >> name;
      zone = zoneForTzid(name.c_str(), nullptr);
      EXPECT_NE(zone, nullptr) << name;
      ++zones;
      mismatches = 0;
    } else if (!zone) {
      continue;
    } else if (kind == "time") {
      WallSeconds wall = 0, wallThen = 0;
      int64_t instant = 0;
      fields >> wall >> instant >> wallThen;
      const double got = instantOf(wall, zone);
      if (got != static_cast<double>(instant)) {
        report(stamp(wall) + " is read as " + std::to_string(got) + ", not " + std::to_string(instant));
      }
      if (wallAt(static_cast<double>(instant), zone) != wallThen) {
        report(std::to_string(instant) + " is " + stamp(wallAt(static_cast<double>(instant), zone)) + ", not " +
               stamp(wallThen));
      }
    } else if (kind == "series") {
      std::string freq;
      int count = 0;
      WallSeconds start = 0;
      fields >> freq >> count >> start;
      std::vector<int64_t> expected;
      for (int64_t instant; fields >> instant;) expected.push_back(instant);
      ASSERT_FALSE(expected.empty()) << line;
      const std::vector<int64_t> got =
          startsOf(name, start, "RRULE:FREQ=" + freq + ";COUNT=" + std::to_string(count) + "\r\n",
                   static_cast<double>(expected.front() - kSecondsPerDay),
                   static_cast<double>(expected.back() + kSecondsPerDay));
      if (got != expected) {
        std::string listed;
        for (const int64_t instant : got) listed += " " + std::to_string(instant);
        report(freq + " from " + stamp(start) + " lists" + listed + " where the zone file gives " +
               line.substr(line.find(std::to_string(start)) + std::to_string(start).size()));
      }
    }
  }
  EXPECT_EQ(total, 0) << "times and series that differ from the zone files";
  // Every zone of a Debian system's database, whatever its release adds or removes.
  EXPECT_GT(zones, 400);
}

}  // namespace

}  // namespace orvane::ical
