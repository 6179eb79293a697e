// Tests of the rule expansion, against libical's own iterator and against known dates.
#include "platform/linux/calendar/ical/ical_ptr.h"
#include "platform/linux/calendar/ical/rule_expansion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace orvane::calendar_ical {

namespace {

FileBudget plentyOfBudget() {
  return {100'000'000, 100'000'000, std::chrono::steady_clock::now() + std::chrono::minutes(5)};
}

std::vector<WallSeconds> ours(const std::string& rule, const char* dtstart, WallSeconds from, WallSeconds to) {
  const icaltimetype start = icaltime_from_string(dtstart);
  std::vector<WallSeconds> out;
  FileBudget budget = plentyOfBudget();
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
  for (icaltimetype t = icalrecur_iterator_next(it.get()); !icaltime_is_null_time(t);
       t = icalrecur_iterator_next(it.get())) {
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
    bool withDates;      // also for an all-day series (rules without times of day)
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
// weekly one, intervals of minutes or seconds together with BY parts, week numbers without a
// weekday, times of day for dates), the walk follows the RFC.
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
  // Week numbers without a weekday take DTSTART's (a Tuesday); -1 is the last week, here week 53
  // of 2026, which starts on 28 December.
  EXPECT_EQ(ours("FREQ=YEARLY;BYWEEKNO=1,-1;COUNT=3", "20260106T091500", 0, to),
            (std::vector<WallSeconds>{at(2026, 12, 29), at(2027, 1, 5), at(2027, 12, 28)}));
  // Times of day in a rule of an all-day series are left out, not repeated.
  EXPECT_EQ(
      ours("FREQ=MONTHLY;INTERVAL=2;BYDAY=1SU;BYHOUR=8,20;COUNT=3", "20260131", 0, to),
      (std::vector<WallSeconds>{daysFromCivil(2026, 3, 1) * kSecondsPerDay, daysFromCivil(2026, 5, 3) * kSecondsPerDay,
                                daysFromCivil(2026, 7, 5) * kSecondsPerDay}));
  // Every 90 seconds from 09:15:00, at seconds 0 or 30 of minutes 5 or 6: on the hour's 6th minute.
  EXPECT_EQ(ours("FREQ=SECONDLY;INTERVAL=90;BYSECOND=0,30;BYMINUTE=5,6;COUNT=3", "20260106T091500", 0, to),
            (std::vector<WallSeconds>{at(2026, 1, 6) + 51 * 60, at(2026, 1, 6) + 111 * 60, at(2026, 1, 6) + 171 * 60}));
}

// Monthly and yearly rules, walked day by day too, against libical's iterator where it follows
// the RFC.
TEST(RecurrenceTest, MonthlyAndYearlyRulesMatchLibical) {
  const char* rules[] = {
      "FREQ=MONTHLY",
      "FREQ=MONTHLY;COUNT=4",
      "FREQ=MONTHLY;INTERVAL=5",
      "FREQ=MONTHLY;BYDAY=-1FR",
      "FREQ=MONTHLY;BYDAY=2TU,-2TH",
      "FREQ=MONTHLY;BYDAY=MO,WE",
      "FREQ=MONTHLY;BYMONTHDAY=-1,15",
      "FREQ=MONTHLY;BYMONTHDAY=31",
      "FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13",
      "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1",
      "FREQ=MONTHLY;BYMONTH=3,9;BYMONTHDAY=1",
      "FREQ=YEARLY",
      "FREQ=YEARLY;INTERVAL=4",
      "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU",
      "FREQ=YEARLY;BYMONTH=1,7",
      "FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO",
      "FREQ=YEARLY;BYYEARDAY=1,100,-1",
      "FREQ=YEARLY;BYDAY=20MO",
      "FREQ=YEARLY;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8",
      "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29",
      "FREQ=YEARLY;COUNT=3;BYMONTH=6,12;BYDAY=1MO",
  };
  const WallSeconds to = daysFromCivil(2036, 1, 1) * kSecondsPerDay;
  const WallSeconds later = daysFromCivil(2031, 3, 5) * kSecondsPerDay;
  for (const char* rule : rules) {
    for (const char* start : {"20260106T090000", "20240229T233000", "20260131"}) {
      SCOPED_TRACE(std::string(rule) + " from " + start);
      const auto expected = libicals(rule, start, 0, to);
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(ours(rule, start, 0, to), expected);
      EXPECT_EQ(ours(rule, start, later, to), libicals(rule, start, later, to));
    }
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
      "FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=30",
      "FREQ=MONTHLY;BYMONTH=4,6,9,11;BYMONTHDAY=31",
      "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30;BYHOUR=1,2,3;BYMINUTE=1,2,3",
      "FREQ=SECONDLY;COUNT=2000000000",
      "FREQ=YEARLY;COUNT=2000000000;BYDAY=MO,TU,WE,TH,FR,SA,SU;BYHOUR=0,1,2,3,4,5,6,7,8,9,10,11",
  };
  for (const char* rule : rules) {
    SCOPED_TRACE(rule);
    FileBudget budget{200'000, 200'000, std::chrono::steady_clock::now() + std::chrono::seconds(30)};
    const auto began = std::chrono::steady_clock::now();
    int64_t emitted = 0;
    forEachRuleOccurrence(icalrecurrencetype_from_string(rule), 0, false, 0, daysFromCivil(9999, 1, 1) * kSecondsPerDay,
                          budget, [&](WallSeconds) {
                            ++emitted;
                            return true;
                          });
    EXPECT_LE(emitted, 200'000);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
  }
}

}  // namespace

}  // namespace orvane::calendar_ical
