// Tests of the TZ variable's reading, and of its zone as the default zone of whichever calendar
// back end is built (ICU here, Foundation on a Mac).
#include "common/tz_variable.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/calendar_arithmetic.h"

namespace orvane::common {
namespace {

TEST(TZVariableTest, NamesTheZoneAsICUReadsIt) {
  struct Case {
    const char* value;
    std::optional<std::string> zone;
  };
  const Case cases[] = {
      {"Europe/Berlin", "Europe/Berlin"},
      {":Europe/Berlin", "Europe/Berlin"},
      {":posix/Europe/Berlin", "Europe/Berlin"},
      {":/usr/share/zoneinfo/Europe/Berlin", "Europe/Berlin"},
      {"/var/db/timezone/zoneinfo/right/Asia/Tokyo", "Asia/Tokyo"},
      {"EST", "Etc/GMT+5"},  // a fixed -05:00, not New York's zone
      {":EST", "Etc/GMT+5"},
      {"MST", "Etc/GMT+7"},
      {"PST", "America/Los_Angeles"},
      {"BST", "Asia/Dhaka"},  // ICU's, not London's summer time
      {"EST5EDT", "EST5EDT"},
      {"UTC", "Etc/UTC"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", std::nullopt},
      {"JST-9", std::nullopt},
      {"", std::nullopt},
      {":", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(zoneNamedByTZ(c.value), c.zone);
  }
}

class DefaultZoneTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (savedTZ_) {
      setenv("TZ", savedTZ_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    setDefaultTimeZone(savedZone_);
  }
  static void useTZ(const char* value) {
    setenv("TZ", value, 1);
    useZoneOfTZ();
  }

 private:
  std::optional<std::string> savedTZ_ =
      std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
  std::string savedZone_ = defaultTimeZoneIdentifier();
};

// 2031-03-08 12:00 UTC: New York moves its clocks the next night; a fixed -05:00 never does.
constexpr double kBeforeUSChange = 1930737600;

TEST_F(DefaultZoneTest, TheZoneThatTZNamesIsTheCalendarsZone) {
  useTZ(":Europe/Berlin");
  EXPECT_EQ(defaultTimeZoneIdentifier(), "Europe/Berlin");
  useTZ("EST");
  EXPECT_EQ(movedInUserCalendar(kBeforeUSChange, CalendarUnit::day, 1), kBeforeUSChange + 86400);
  useTZ("America/New_York");
  EXPECT_EQ(movedInUserCalendar(kBeforeUSChange, CalendarUnit::day, 1), kBeforeUSChange + 82800);
  useTZ("No/Such_Zone");  // nothing changes
  EXPECT_EQ(defaultTimeZoneIdentifier(), "America/New_York");
}

}  // namespace
}  // namespace orvane::common
