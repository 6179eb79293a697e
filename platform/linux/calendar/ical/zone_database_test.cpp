// Zones of the system's time zone database against the same zone files as Python's zoneinfo reads
// them (zone_database_cases.py): times around every change of offset and in the middle of every
// period from 1970 to 2040, and daily and weekly series across changes, for every zone.
#include "platform/linux/calendar/ical/item_occurrences.h"
#include "platform/linux/calendar/ical/zones_and_times.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace orvane::calendar_ical {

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

/// The cases as Python's zoneinfo gives them for the zone files of the database's folder.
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

/// Checks every zone of the database's folder against zoneinfo's cases; the number of zones.
int expectZonesAsZoneinfoReadsThem() {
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
      if (expected.empty()) {
        report("no instants in " + line);
        continue;
      }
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
  return zones;
}

TEST(ZoneDatabaseTest, EveryZoneAsItsZoneFileStatesIt) {
  // Every zone of a Debian system's database, whatever its release adds or removes.
  EXPECT_GT(expectZonesAsZoneinfoReadsThem(), 400);
}

/// A zone file of version 2 with the given changes (instant, offset, daylight saving time or
/// not) after a first type of `firstOffset`, and `footer` as its rule.
std::string zoneFile(int firstOffset, const std::vector<std::tuple<int64_t, int, bool>>& changes,
                     const std::string& footer) {
  const auto big = [](std::string& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i) & 0xff);
  };
  const auto header = [&](std::string& out, std::size_t transitions, std::size_t types) {
    out += "TZif2" + std::string(15, '\0');
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{0}, std::size_t{0}, transitions, types, std::size_t{4}}) {
      big(out, count, 4);
    }
  };
  const auto data = [&](std::string& out, int timeBytes) {
    for (const auto& change : changes) big(out, static_cast<uint64_t>(std::get<0>(change)), timeBytes);
    for (std::size_t i = 0; i < changes.size(); ++i) out += static_cast<char>(i + 1);
    big(out, static_cast<uint32_t>(firstOffset), 4);
    out += std::string("\0\0", 2);
    for (const auto& change : changes) {
      big(out, static_cast<uint32_t>(std::get<1>(change)), 4);
      out += static_cast<char>(std::get<2>(change));
      out += '\0';
    }
    out += std::string("ZZZ\0", 4);
  };
  std::string out;
  header(out, 0, 1);  // the 32-bit block, left empty as zic's slim files do
  big(out, static_cast<uint32_t>(firstOffset), 4);
  out += std::string("\0\0ZZZ\0", 6);
  header(out, changes.size(), changes.size() + 1);
  data(out, 8);
  return out + "\n" + footer + "\n";
}

/// A temporary folder of zone files that TZDIR names while it lives.
class ZoneFolder {
 public:
  ZoneFolder() {
    char pattern[] = "/tmp/orvane-zones-XXXXXX";
    if (::mkdtemp(pattern)) folder_ = pattern;
    const char* saved = std::getenv("TZDIR");
    if (saved) saved_ = saved;
    ::setenv("TZDIR", folder_.c_str(), 1);
  }
  ~ZoneFolder() {
    if (saved_) {
      ::setenv("TZDIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZDIR");
    }
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  ZoneFolder(const ZoneFolder&) = delete;
  ZoneFolder& operator=(const ZoneFolder&) = delete;

  void add(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path path = folder_ + "/" + name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

 private:
  std::string folder_;
  std::optional<std::string> saved_;
};

const int64_t kYear2000 = daysFromCivil(2000, 1, 1) * kSecondsPerDay;

TEST(ZoneDatabaseTest, RulesOfEveryFormAsZoneinfoReadsThem) {
  struct Fixture {
    const char* name;
    std::string bytes;
  };
  const Fixture fixtures[] = {
      // the rule from the start: Julian days without February 29, and 24:00
      {"Test/Julian", zoneFile(12600, {}, "<+0330>-3:30<+0430>,J79/24,J263/24")},
      // times before midnight and at it (Nuuk)
      {"Test/Negative", zoneFile(-7200, {}, "<-02>2<-01>,M3.5.0/-1,M10.5.0/0")},
      // daylight saving time an hour behind standard time in winter (Dublin)
      {"Test/Winter", zoneFile(3600, {}, "IST-1GMT0,M10.5.0,M3.5.0/1")},
      // daylight saving time all year (RFC 8536, 3.3.1)
      {"Test/AllYear", zoneFile(-18000, {{kYear2000, -14400, true}}, "EST5EDT,0/0,J365/25")},
      // half an hour of daylight saving time, quarter hours, the fifth week (Lord Howe, Chatham)
      {"Test/Quarters", zoneFile(45900, {}, "<+1245>-12:45<+1315>-13:15,M9.5.0/2:45,M4.1.0/3:45")},
      // transitions, then a rule without daylight saving time
      {"Test/Fixed",
       zoneFile(7200, {{kYear2000, 10800, true}, {kYear2000 + 200 * kSecondsPerDay, 14400, false}}, "<+04>-4")},
  };
  const ZoneFolder folder;
  for (const Fixture& fixture : fixtures) folder.add(fixture.name, fixture.bytes);
  EXPECT_EQ(expectZonesAsZoneinfoReadsThem(), static_cast<int>(std::size(fixtures)));
  // Days counted from 0, February 29 among them, and the default offset of daylight saving time:
  // zoneinfo puts these changes a day early, so the C library's reading of the rule holds here.
  folder.add("Test/ZeroBased", zoneFile(-10800, {}, "AAA3BBB,59/2,300/2"));
  const Zone zeroBased = zoneForTzid("Test/ZeroBased", nullptr);
  ASSERT_NE(zeroBased, nullptr);
  for (const auto& [year, month, day] : {std::tuple{1970, 3, 1}, std::tuple{2024, 2, 29}}) {
    // 02:00 of standard time, three hours behind UTC; an hour ahead from then on
    const int64_t change = daysFromCivil(year, month, day) * kSecondsPerDay + 5 * 3600;
    EXPECT_EQ(wallAt(static_cast<double>(change - 1), zeroBased), change - 1 - 3 * 3600) << year;
    EXPECT_EQ(wallAt(static_cast<double>(change), zeroBased), change - 2 * 3600) << year;
  }
}

TEST(ZoneDatabaseTest, DamagedZoneFilesAreNoZones) {
  const std::string valid = zoneFile(3600, {{kYear2000, 7200, true}}, "CET-1CEST,M3.5.0,M10.5.0/3");
  std::string wrongType = valid;
  // The one transition's type index, after the 32-bit block (a header, a type, its name), the
  // second header and the transition's time.
  wrongType[44 + 10 + 44 + 8] = 7;
  const struct {
    const char* name;
    std::string bytes;
  } damaged[] = {
      {"Damaged/Magic", "TZjf" + valid.substr(4)},
      {"Damaged/Cut", valid.substr(0, valid.size() - 30)},
      {"Damaged/Type", wrongType},
      {"Damaged/Order", zoneFile(3600, {{kYear2000, 7200, true}, {kYear2000 - 1, 3600, false}}, "")},
      {"Damaged/Empty", ""},
  };
  const ZoneFolder folder;
  for (const auto& file : damaged) {
    folder.add(file.name, file.bytes);
    EXPECT_EQ(zoneForTzid(file.name, nullptr), nullptr) << file.name;
  }
  // What a zone file may hold besides: a first transition at -2^59 seconds, as zic writes into
  // some files; a footer that is no rule, after which the last transition's offset holds.
  folder.add("Odd/Earliest", zoneFile(0, {{-(int64_t{1} << 59), 3600, false}}, "CET-1CEST,M3.5.0,M10.5.0/3"));
  folder.add("Odd/Footer", zoneFile(3600, {{kYear2000, 7200, true}}, "CET-1CEST,M3"));
  const double july2030 = static_cast<double>(daysFromCivil(2030, 7, 1) * kSecondsPerDay);
  for (const char* name : {"Odd/Earliest", "Odd/Footer"}) {
    const Zone zone = zoneForTzid(name, nullptr);
    ASSERT_NE(zone, nullptr) << name;
    EXPECT_EQ(wallAt(july2030, zone), static_cast<int64_t>(july2030) + 7200) << name;
  }
}

}  // namespace

}  // namespace orvane::calendar_ical
