#include "platform/linux/calendar/calendar_recurrence_ical.h"
#include "platform/linux/calendar/ical_ptr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

ExpansionBudget plentyOfBudget() {
  return {100'000'000, 100'000'000, std::chrono::steady_clock::now() + std::chrono::minutes(5)};
}

std::vector<WallSeconds> ours(const std::string& rule, const char* dtstart, WallSeconds from, WallSeconds to) {
  const icaltimetype start = icaltime_from_string(dtstart);
  std::vector<WallSeconds> out;
  ExpansionBudget budget = plentyOfBudget();
  forEachRuleOccurrence(icalrecurrencetype_from_string(rule.c_str()), wallOf(start), start.is_date != 0, from, to,
                        budget, [&](WallSeconds t) {
                          out.push_back(t);
                          return true;
                        });
  return out;
}

std::vector<WallSeconds> libicals(const std::string& rule, const char* dtstart, WallSeconds from, WallSeconds to) {
  std::vector<WallSeconds> out;
  const IcalRecurIteratorPtr it(
      icalrecur_iterator_new(icalrecurrencetype_from_string(rule.c_str()), icaltime_from_string(dtstart)));
  if (!it) return out;
  for (icaltimetype t = icalrecur_iterator_next(it.get()); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it.get())) {
    const WallSeconds wall = wallOf(t);
    if (wall >= to) break;
    if (wall >= from) out.push_back(wall);
  }
  return out;
}

// Rules up to weekly are expanded by our own walk; libical's iterator, walked from DTSTART,
// is the reference for every rule it handles as written.
TEST(RecurrenceTest, DayWalkMatchesLibical) {
  struct Case {
    const char* rule;
    bool withDates;  // also for an all-day series (rules without times of day)
    int64_t days = 400;  // how far to compare (libical walks second by second)
  };
  const Case cases[] = {
      {"FREQ=DAILY", true},
      {"FREQ=DAILY;INTERVAL=3", true},
      {"FREQ=DAILY;BYDAY=MO,WE,FR", true},
      {"FREQ=DAILY;BYMONTH=2,3;BYMONTHDAY=1,15", true},
      {"FREQ=DAILY;INTERVAL=2;BYHOUR=9,17;BYMINUTE=0,30", false},
      {"FREQ=DAILY;COUNT=10", true},
      {"FREQ=DAILY;INTERVAL=5;COUNT=7;BYDAY=SA,SU", true},
      {"FREQ=WEEKLY", true},
      {"FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH", true},
      {"FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO;WKST=SU", true},
      {"FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO;WKST=MO", true},
      {"FREQ=WEEKLY;BYMONTH=1,7;BYDAY=SA", true},
      {"FREQ=WEEKLY;COUNT=5;BYDAY=MO,TU", true},
      {"FREQ=HOURLY;INTERVAL=7", false},
      {"FREQ=HOURLY;BYHOUR=9,10;BYDAY=MO", false},
      {"FREQ=HOURLY;INTERVAL=5;BYMINUTE=0,20,40;BYMONTHDAY=13", false},
      {"FREQ=MINUTELY;INTERVAL=15;BYHOUR=8,9", false, 40},
      {"FREQ=MINUTELY;INTERVAL=13;COUNT=50", false, 40},
      {"FREQ=SECONDLY;INTERVAL=5000", false, 40},
  };
  const WallSeconds dayOne = daysFromCivil(2026, 1, 6) * kSecondsPerDay;
  for (const Case& c : cases) {
    for (const char* start : {"20260106T091500", "20240229T233000", "20260101"}) {
      if (!c.withDates && std::string(start).size() == 8) continue;
      SCOPED_TRACE(std::string(c.rule) + " from " + start);
      const WallSeconds to = dayOne + c.days * kSecondsPerDay;
      const auto expected = libicals(c.rule, start, 0, to);
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(ours(c.rule, start, 0, to), expected);
      // Starting the walk later gives the same occurrences from there on.
      const WallSeconds later = dayOne + c.days / 2 * kSecondsPerDay + 3600;
      EXPECT_EQ(ours(c.rule, start, later, to), libicals(c.rule, start, later, to));
    }
  }
}

// Where libical 3.0 departs from RFC 5545 (negative BYMONTHDAY in a daily rule, BYSETPOS in a
// weekly one, intervals of minutes or seconds together with BY parts), the walk follows the RFC.
TEST(RecurrenceTest, DayWalkFollowsTheRfc) {
  const WallSeconds to = daysFromCivil(2028, 1, 1) * kSecondsPerDay;
  const auto at = [](int year, int month, int day) {
    return daysFromCivil(year, month, day) * kSecondsPerDay + 9 * 3600 + 15 * 60;
  };
  EXPECT_EQ(ours("FREQ=DAILY;BYMONTH=2;BYMONTHDAY=-1", "20260106T091500", 0, to),
            (std::vector<WallSeconds>{at(2026, 2, 28), at(2027, 2, 28)}));
  EXPECT_EQ(ours("FREQ=WEEKLY;COUNT=3;BYDAY=MO,WE,FR;BYSETPOS=-1", "20260106T091500", 0, to),
            (std::vector<WallSeconds>{at(2026, 1, 9), at(2026, 1, 16), at(2026, 1, 23)}));
  // Every 45 minutes from 09:15, in the hours 8 and 9: 09:15, then 23 h 15 min later 08:30.
  const auto nextDays = ours("FREQ=MINUTELY;INTERVAL=45;BYHOUR=8,9;COUNT=4", "20260106T091500", 0, to);
  EXPECT_EQ(nextDays, (std::vector<WallSeconds>{at(2026, 1, 6), at(2026, 1, 7) - 45 * 60, at(2026, 1, 7),
                                                at(2026, 1, 8) - 45 * 60}));
  // Every 90 seconds from 09:15:00, at seconds 0 or 30 of minutes 5 or 6: on the hour's 6th minute.
  EXPECT_EQ(ours("FREQ=SECONDLY;INTERVAL=90;BYSECOND=0,30;BYMINUTE=5,6;COUNT=3", "20260106T091500", 0, to),
            (std::vector<WallSeconds>{at(2026, 1, 6) + 51 * 60, at(2026, 1, 6) + 111 * 60, at(2026, 1, 6) + 171 * 60}));
}

TEST(RecurrenceTest, MonthlyAndYearlyRulesGoThroughLibical) {
  for (const char* rule : {"FREQ=MONTHLY;BYDAY=-1FR", "FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO", "FREQ=MONTHLY;COUNT=4"}) {
    SCOPED_TRACE(rule);
    const WallSeconds to = daysFromCivil(2030, 1, 1) * kSecondsPerDay;
    EXPECT_EQ(ours(rule, "20260106T090000", 0, to), libicals(rule, "20260106T090000", 0, to));
  }
}

// Rules without end at a high frequency, and rules whose days never come, stay within the
// budget: libical would spend hours inside a single step of some of these.
TEST(RecurrenceTest, HostileRulesStayWithinTheBudget) {
  const char* rules[] = {
      "FREQ=SECONDLY",
      "FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30",
      "FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30",
      "FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30",
      "FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30",
      "FREQ=SECONDLY;COUNT=2000000000",
  };
  for (const char* rule : rules) {
    SCOPED_TRACE(rule);
    ExpansionBudget budget{200'000, 200'000, std::chrono::steady_clock::now() + std::chrono::seconds(30)};
    const auto began = std::chrono::steady_clock::now();
    int64_t emitted = 0;
    forEachRuleOccurrence(icalrecurrencetype_from_string(rule), 0, false, 0,
                          daysFromCivil(9999, 1, 1) * kSecondsPerDay, budget, [&](WallSeconds) {
                            ++emitted;
                            return true;
                          });
    EXPECT_LE(emitted, 200'000);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
  }
}

}  // namespace
