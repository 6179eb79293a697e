// Tests of zone tables against libical's own conversions, over every zone of the time zone
// database, and over VTIMEZONEs that tables leave to libical.
#include "platform/linux/calendar/ical/ical_ptr.h"
#include "platform/linux/calendar/ical/zone_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::ical {

namespace {

constexpr int64_t kEndYear = 2101;

WallSeconds libicalWallAt(int64_t instant, icaltimezone* zone) {
  icaltimetype time = icalTimeOf(instant, false);
  icaltimezone_convert_time(&time, icaltimezone_get_utc_timezone(), zone);
  return wallOf(time);
}

TEST(ZoneTableTest, EveryDatabaseZoneConvertsAsLibicalDoes) {
  icalarray* zones = icaltimezone_get_builtin_timezones();
  ASSERT_NE(zones, nullptr);
  ASSERT_GT(zones->num_elements, 300u);
  std::vector<std::string> withoutTable;
  const int64_t first = daysFromCivil(1800, 1, 1) * kSecondsPerDay;
  const int64_t last = daysFromCivil(2099, 12, 1) * kSecondsPerDay;
  for (std::size_t i = 0; i < zones->num_elements; ++i) {
    auto* zone = static_cast<icaltimezone*>(icalarray_element_at(zones, i));
    const std::string name = icaltimezone_get_location(zone) ? icaltimezone_get_location(zone) : "";
    const std::optional<ZoneTable> table = zoneTableOf(icaltimezone_get_component(zone), kEndYear);
    if (!table) {
      withoutTable.push_back(name);
      continue;
    }
    // Every change and the seconds and hours around it, and a day every few weeks besides.
    std::vector<int64_t> instants;
    for (const int64_t change : table->changes) {
      if (change >= last) break;
      for (const int64_t delta : {-3600, -1, 0, 1, 3600}) instants.push_back(change + delta);
    }
    for (int64_t t = first + 12345; t < last; t += 23 * kSecondsPerDay + 3701) instants.push_back(t);
    int mismatches = 0;
    for (const int64_t instant : instants) {
      const WallSeconds expected = libicalWallAt(instant, zone);
      const WallSeconds got = wallIn(*table, instant);
      if (got != expected && ++mismatches <= 3) {
        ADD_FAILURE() << name << " at " << instant << ": " << got << " where libical gives " << expected;
      }
    }
    EXPECT_EQ(mismatches, 0) << name;
  }
  // The database's zones are all made of yearly rules and dates that tables follow.
  EXPECT_TRUE(withoutTable.empty()) << withoutTable.size() << " zones without a table, the first "
                                    << (withoutTable.empty() ? "" : withoutTable.front());
}

TEST(ZoneTableTest, LeavesToLibicalWhatItDoesNotFollow) {
  const char* const kinds[] = {
      // a monthly rule
      "RRULE:FREQ=MONTHLY;BYDAY=1SU\r\n",
      // a rule that counts its onsets
      "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3;COUNT=3\r\n",
      // UNTIL in local time
      "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3;UNTIL=20100101T000000\r\n",
      // a period
      "RDATE;VALUE=PERIOD:20100328T020000/20100328T030000\r\n",
  };
  for (const char* kind : kinds) {
    const std::string text = std::string("BEGIN:VTIMEZONE\r\nTZID:Test\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\n") +
                              "TZOFFSETTO:+0200\r\nDTSTART:19810329T020000\r\n" + kind +
                              "END:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    const IcalComponentPtr zone(icalcomponent_new_from_string(text.c_str()));
    ASSERT_TRUE(zone) << kind;
    EXPECT_FALSE(zoneTableOf(zone.get(), kEndYear)) << kind;
  }
  // Without offsets there is nothing to convert with.
  const IcalComponentPtr bare(icalcomponent_new_from_string(
      "BEGIN:VTIMEZONE\r\nTZID:Bare\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"));
  ASSERT_TRUE(bare);
  EXPECT_FALSE(zoneTableOf(bare.get(), kEndYear));
}

}  // namespace

}  // namespace orvane::ical
