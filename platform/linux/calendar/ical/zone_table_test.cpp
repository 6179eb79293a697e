// Tests of zone tables against libical's own conversions, over every zone of the time zone
// database, and over VTIMEZONEs that tables leave to libical.
#include "platform/linux/calendar/ical/ical_ptr.h"
#include "platform/linux/calendar/ical/zone_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::calendar_ical {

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

// VTIMEZONEs as producers write them into calendars.
TEST(ZoneTableTest, CalendarsZonesConvertAsLibicalDoes) {
  const char* const zones[] = {
      // Outlook: rules from 1601, no end
      "BEGIN:VTIMEZONE\r\nTZID:Customized Time Zone\r\nBEGIN:STANDARD\r\nDTSTART:16010101T030000\r\n"
      "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\n"
      "BEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
      "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n",
      // the southern hemisphere, with a rule that ended and the one after it
      "BEGIN:VTIMEZONE\r\nTZID:Sydney\r\nBEGIN:STANDARD\r\nDTSTART:20080406T030000\r\nTZOFFSETFROM:+1100\r\n"
      "TZOFFSETTO:+1000\r\nRRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\n"
      "DTSTART:20001029T020000\r\nTZOFFSETFROM:+1000\r\nTZOFFSETTO:+1100\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;UNTIL=20071027T160000Z\r\nEND:DAYLIGHT\r\nBEGIN:DAYLIGHT\r\n"
      "DTSTART:20081005T020000\r\nTZOFFSETFROM:+1000\r\nTZOFFSETTO:+1100\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=1SU\r\n"
      "END:DAYLIGHT\r\nEND:VTIMEZONE\r\n",
      // dates of changes, local and in UTC, and a day of the month that is a weekday
      "BEGIN:VTIMEZONE\r\nTZID:Listed\r\nBEGIN:DAYLIGHT\r\nDTSTART:19960331T020000\r\nTZOFFSETFROM:+0300\r\n"
      "TZOFFSETTO:+0400\r\nRDATE:19970330T020000\r\nRDATE:19980329T000000Z\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\n"
      "DTSTART:19961027T030000\r\nTZOFFSETFROM:+0400\r\nTZOFFSETTO:+0300\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=SU;BYMONTHDAY=24,25,26,27,28,29,30\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n",
  };
  for (const char* text : zones) {
    const IcalComponentPtr component(icalcomponent_new_from_string(text));
    ASSERT_TRUE(component);
    const std::optional<ZoneTable> table = zoneTableOf(component.get(), kEndYear);
    ASSERT_TRUE(table) << text;
    const IcalTimezonePtr zone(icaltimezone_new());
    IcalComponentPtr copy(icalcomponent_new_clone(component.get()));
    ASSERT_TRUE(icaltimezone_set_component(zone.get(), copy.get()));
    copy.release();
    std::vector<int64_t> instants;
    for (const int64_t change : table->changes) {
      for (const int64_t delta : {-3600, -1, 0, 1, 3600}) instants.push_back(change + delta);
    }
    for (int64_t t = daysFromCivil(1600, 1, 1) * kSecondsPerDay; t < daysFromCivil(2099, 1, 1) * kSecondsPerDay;
         t += 9 * kSecondsPerDay + 3599) {
      instants.push_back(t);
    }
    int mismatches = 0;
    for (const int64_t instant : instants) {
      const WallSeconds expected = libicalWallAt(instant, zone.get());
      if (wallIn(*table, instant) != expected && ++mismatches <= 3) {
        ADD_FAILURE() << "at " << instant << ": " << wallIn(*table, instant) << " where libical gives " << expected;
      }
    }
    EXPECT_EQ(mismatches, 0) << text;
  }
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
  const IcalComponentPtr bare(
      icalcomponent_new_from_string("BEGIN:VTIMEZONE\r\nTZID:Bare\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nEND:"
                                    "STANDARD\r\nEND:VTIMEZONE\r\n"));
  ASSERT_TRUE(bare);
  EXPECT_FALSE(zoneTableOf(bare.get(), kEndYear));
}

}  // namespace

}  // namespace orvane::calendar_ical
