/*
 * Expands one recurrence rule into ascending wall-clock start times, choosing a path by frequency.
 * For frequencies up to weekly, patternOf turns the rule into a DayPattern and expandByDays walks
 * days, jumping over days off the interval grid. takesDay filters each remaining day, and
 * candidatesOfDay lists that day's times. The times are then grouped into periods, so that
 * selectPositions can apply BYSETPOS before COUNT, the window and emit. Monthly and yearly rules
 * go to expandWithLibical with UNTIL cleared, and both paths draw on the same ExpansionBudget and
 * stop when it or emit says no.
 */
#include "platform/linux/calendar/calendar_recurrence_ical.h"
#include "platform/linux/calendar/ical_ptr.h"

#include <algorithm>
#include <bitset>
#include <memory>
#include <vector>

// Rules up to weekly are expanded here, day by day with arithmetic jumps: libical's iterator
// walks such rules one unit (second, minute, hour, day) at a time from DTSTART and cannot skip
// ahead correctly (icalrecur_iterator_set_start misplaces intervals), so a single step of a rule
// like FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30 runs for hours there. Monthly and yearly rules,
// with their ordinal weekdays, week numbers and set positions, are left to libical, whose steps
// there are whole months or years.

namespace {

// Remainder in [0, b) for positive b, even for negative a: positiveMod(-3, 7) is 4 where -3 % 7 is
// -3.
int64_t positiveMod(int64_t a, int64_t b) { return ((a % b) + b) % b; }

// Copies a libical BY array up to its ICAL_RECURRENCE_ARRAY_MAX terminator, or all N entries when
// none is present.
template <std::size_t N>
std::vector<int> valuesOf(const short (&values)[N]) {
  std::vector<int> out;
  for (std::size_t i = 0; i < N && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) out.push_back(values[i]);
  return out;
}

// Sets bit v - lowest for each value and drops values outside [lowest, lowest + Bits), so
// BYMONTH=13 or a negative BYHOUR sets nothing.
template <std::size_t Bits>
std::bitset<Bits> bitsOf(const std::vector<int>& values, int lowest) {
  std::bitset<Bits> bits;
  for (const int v : values) {
    if (v - lowest >= 0 && v - lowest < static_cast<int>(Bits)) bits.set(static_cast<std::size_t>(v - lowest));
  }
  return bits;
}

// The set bits as ascending values, or only `fallback` when the BY part was absent, so a missing
// BYHOUR means DTSTART's hour.
template <std::size_t Bits>
std::vector<int> listOf(const std::bitset<Bits>& bits, bool given, int fallback) {
  if (!given) return {fallback};
  std::vector<int> out;
  for (std::size_t i = 0; i < Bits; ++i) {
    if (bits.test(i)) out.push_back(static_cast<int>(i));
  }
  return out;
}

/// A rule up to weekly: which days it takes, which times of those days, and how they group
/// into the periods that BYSETPOS picks from.
struct DayPattern {
  icalrecurrencetype_frequency freq = ICAL_DAILY_RECURRENCE;
  int64_t interval = 1;
  int weekStart = 1;  // 0 Sunday .. 6 Saturday
  // A false flag means the part was absent, so its bitset is not consulted.
  bool byHour = false, byMinute = false, bySecond = false, byMonth = false, byWeekday = false;
  std::bitset<24> hours;
  std::bitset<60> minutes;
  std::bitset<60> seconds;
  std::bitset<12> months;
  std::bitset<7> weekdays;
  // Kept as raw values because negative entries count back from the end of the month, year or
  // period.
  std::vector<int> monthDays, yearDays, setPositions;

  // Day number of the WKST week start on or before `day`: with weekStart 1 and a Wednesday (3),
  // positiveMod(3 - 1, 7) is 2, so two days back.
  int64_t weekStartDay(int64_t day) const { return day - positiveMod(weekdayOfDays(day) - weekStart, 7); }

  // Every given day-level BY part must match. Negative month or year days count from the end: -1
  // in a 28-day February matches 28 + 1 - 1 = 28.
  bool takesDay(int64_t day) const {
    const CivilDate date = civilFromDays(day);
    if (byMonth && !months.test(static_cast<std::size_t>(date.month - 1))) return false;
    if (byWeekday && !weekdays.test(static_cast<std::size_t>(weekdayOfDays(day)))) return false;
    if (!monthDays.empty()) {
      const int length = daysInMonth(date.year, date.month);
      const bool hit = std::any_of(monthDays.begin(), monthDays.end(), [&](int v) {
        return v > 0 ? v == date.day : length + 1 + v == date.day;
      });
      if (!hit) return false;
    }
    if (!yearDays.empty()) {
      const int64_t dayOfYear = day - daysFromCivil(date.year, 1, 1) + 1;
      // Year length as the gap between two New Year days, so 365 or 366.
      const int64_t length = daysFromCivil(date.year + 1, 1, 1) - daysFromCivil(date.year, 1, 1);
      const bool hit = std::any_of(yearDays.begin(), yearDays.end(), [&](int v) {
        return v > 0 ? v == dayOfYear : length + 1 + v == dayOfYear;
      });
      if (!hit) return false;
    }
    return true;
  }

  // Index of the BYSETPOS group a time falls in: the second, minute or hour for sub-daily rules,
  // the day for daily ones, and for weekly ones the WKST week, since week-start days differ by
  // multiples of 7.
  int64_t periodOf(WallSeconds t) const {
    switch (freq) {
      case ICAL_SECONDLY_RECURRENCE: return t;
      case ICAL_MINUTELY_RECURRENCE: return floorDiv(t, 60);
      case ICAL_HOURLY_RECURRENCE: return floorDiv(t, 3600);
      case ICAL_WEEKLY_RECURRENCE: return floorDiv(weekStartDay(floorDiv(t, kSecondsPerDay)), 7);
      default: return floorDiv(t, kSecondsPerDay);
    }
  }
};

DayPattern patternOf(const icalrecurrencetype& rule, WallSeconds dtstart, bool isDate) {
  DayPattern p;
  // An all-day series has no times of day, so its hourly, minutely and secondly rules are walked
  // as daily ones, relying on libical's enum order.
  p.freq = isDate && rule.freq < ICAL_DAILY_RECURRENCE ? ICAL_DAILY_RECURRENCE : rule.freq;
  p.interval = rule.interval > 0 ? rule.interval : 1;
  if (rule.week_start >= ICAL_SUNDAY_WEEKDAY && rule.week_start <= ICAL_SATURDAY_WEEKDAY) {
    // The guard admits libical's 1..7 values and shifts them to the pattern's 0..6.
    p.weekStart = static_cast<int>(rule.week_start) - 1;
  }
  p.byHour = !isDate && rule.by_hour[0] != ICAL_RECURRENCE_ARRAY_MAX;
  p.byMinute = !isDate && rule.by_minute[0] != ICAL_RECURRENCE_ARRAY_MAX;
  p.bySecond = !isDate && rule.by_second[0] != ICAL_RECURRENCE_ARRAY_MAX;
  p.hours = bitsOf<24>(valuesOf(rule.by_hour), 0);
  p.minutes = bitsOf<60>(valuesOf(rule.by_minute), 0);
  p.seconds = bitsOf<60>(valuesOf(rule.by_second), 0);
  const std::vector<int> months = valuesOf(rule.by_month);
  p.byMonth = !months.empty();
  p.months = bitsOf<12>(months, 1);
  // Ordinals such as -1FR are reduced to the bare weekday.
  for (const int day : valuesOf(rule.by_day)) {
    const int weekday = static_cast<int>(icalrecurrencetype_day_day_of_week(static_cast<short>(day)));
    if (weekday >= 1 && weekday <= 7) p.weekdays.set(static_cast<std::size_t>(weekday - 1));
  }
  p.byWeekday = p.weekdays.any();
  // A weekly rule without BYDAY repeats on DTSTART's weekday.
  if (p.freq == ICAL_WEEKLY_RECURRENCE && !p.byWeekday) {
    p.byWeekday = true;
    p.weekdays.set(static_cast<std::size_t>(weekdayOfDays(floorDiv(dtstart, kSecondsPerDay))));
  }
  p.monthDays = valuesOf(rule.by_month_day);
  p.yearDays = valuesOf(rule.by_year_day);
  p.setPositions = valuesOf(rule.by_set_pos);
  return p;
}

/// The candidate start times of one day, ascending.
void candidatesOfDay(const DayPattern& p, int64_t day, WallSeconds dtstart, bool isDate,
                     ExpansionBudget& budget, std::vector<WallSeconds>& out) {
  const WallSeconds midnight = day * kSecondsPerDay;
  if (isDate) {
    out.push_back(midnight);
    return;
  }
  // DTSTART's time of day supplies any absent BYHOUR, BYMINUTE or BYSECOND: 09:15:00 gives 9, 15
  // and 0.
  const int64_t timeOfDay = dtstart - floorDiv(dtstart, kSecondsPerDay) * kSecondsPerDay;
  const int dtHour = static_cast<int>(timeOfDay / 3600);
  const int dtMinute = static_cast<int>(timeOfDay / 60 % 60);
  const int dtSecond = static_cast<int>(timeOfDay % 60);
  // True when t's unit lies a whole number of intervals after DTSTART's unit: hourly with
  // INTERVAL=7 from 09:xx aligns 16, 23 and the next day's 06.
  const auto aligned = [&](int64_t unit, WallSeconds t) {
    return positiveMod(floorDiv(t, unit) - floorDiv(dtstart, unit), p.interval) == 0;
  };
  const std::vector<int> seconds = listOf(p.seconds, p.bySecond, dtSecond);
  switch (p.freq) {
    case ICAL_DAILY_RECURRENCE:
    case ICAL_WEEKLY_RECURRENCE:
      // Every combination of listed hours, minutes and seconds is taken; the interval was already
      // applied to whole days or weeks by the caller.
      for (const int h : listOf(p.hours, p.byHour, dtHour)) {
        for (const int m : listOf(p.minutes, p.byMinute, dtMinute)) {
          for (const int s : seconds) out.push_back(midnight + h * 3600 + m * 60 + s);
        }
      }
      return;
    case ICAL_HOURLY_RECURRENCE:
      // Hourly rules keep only hours that are both in BYHOUR and on the interval grid.
      for (int h = 0; h < 24; ++h) {
        if ((p.byHour && !p.hours.test(static_cast<std::size_t>(h))) || !aligned(3600, midnight + h * 3600)) continue;
        for (const int m : listOf(p.minutes, p.byMinute, dtMinute)) {
          for (const int s : seconds) out.push_back(midnight + h * 3600 + m * 60 + s);
        }
      }
      return;
    default:  // minutely and secondly
      for (int h = 0; h < 24; ++h) {
        if (p.byHour && !p.hours.test(static_cast<std::size_t>(h))) continue;
        for (int m = 0; m < 60; ++m) {
          if (p.byMinute && !p.minutes.test(static_cast<std::size_t>(m))) continue;
          // Each minute costs a step, bounding the work of one secondly or minutely day.
          if (!budget.spend()) return;
          const WallSeconds minute = midnight + h * 3600 + m * 60;
          if (p.freq == ICAL_MINUTELY_RECURRENCE) {
            if (!aligned(60, minute)) continue;
            for (const int s : seconds) out.push_back(minute + s);
          } else {
            for (int s = 0; s < 60; ++s) {
              if (p.bySecond && !p.seconds.test(static_cast<std::size_t>(s))) continue;
              if (aligned(1, minute + s)) out.push_back(minute + s);
            }
          }
        }
      }
  }
}

// Positive positions count from the front (1-based) and negative ones from the back; 0 and
// out-of-range ones are skipped. With three times, -1 picks the third and 4 picks nothing. Sorting
// and deduplicating makes overlapping positions such as 1 and -3 yield one time.
std::vector<WallSeconds> selectPositions(const std::vector<WallSeconds>& set, const std::vector<int>& positions) {
  if (positions.empty()) return set;
  std::vector<WallSeconds> out;
  const auto n = static_cast<int64_t>(set.size());
  for (const int position : positions) {
    const int64_t index = position > 0 ? position - 1 : n + position;
    if (position != 0 && index >= 0 && index < n) out.push_back(set[static_cast<std::size_t>(index)]);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void expandByDays(const icalrecurrencetype& rule, WallSeconds dtstart, bool isDate, WallSeconds from,
                  WallSeconds to, ExpansionBudget& budget, const std::function<bool(WallSeconds)>& emit) {
  const DayPattern p = patternOf(rule, dtstart, isDate);
  const int64_t startDay = floorDiv(dtstart, kSecondsPerDay);
  // COUNT counts from DTSTART, so a counted rule walks from the start even when the window is far
  // later.
  const bool counted = rule.count > 0;
  int64_t countLeft = rule.count;
  // Without COUNT nothing before `from` matters, so the walk starts there.
  int64_t day = counted ? startDay : std::max(startDay, floorDiv(from, kSecondsPerDay));
  // Last day that can hold a time before the excluded `to`.
  int64_t lastDay = floorDiv(to - 1, kSecondsPerDay);
  if (p.freq == ICAL_WEEKLY_RECURRENCE && !p.setPositions.empty()) {
    // Set positions count over whole weeks.
    day = std::max(p.weekStartDay(day), p.weekStartDay(startDay));
    // Walking a week past `to` completes the last week, so its negative positions resolve; flush
    // drops the times at or after `to`.
    lastDay += 7;
  }

  std::vector<WallSeconds> period;
  int64_t currentPeriod = 0;
  // Applies BYSETPOS to the finished period, then skips times before DTSTART without counting
  // them. It stops at `to` or when COUNT runs out, and emits window times; times before `from`
  // still use up COUNT. It returns false to end the walk.
  const auto flush = [&]() {
    for (const WallSeconds t : selectPositions(period, p.setPositions)) {
      if (t < dtstart) continue;
      if (t >= to || (counted && countLeft-- <= 0)) return false;
      if (t >= from && !emit(t)) return false;
    }
    period.clear();
    return true;
  };

  std::vector<WallSeconds> candidates;
  while (day <= lastDay) {
    if (!budget.spend()) return;
    if (p.freq == ICAL_DAILY_RECURRENCE) {
      // Jumps to the next day on the grid: with INTERVAL=3 from day 10, day 11 gives r=1 and moves
      // 2 days to day 13.
      if (const int64_t r = positiveMod(day - startDay, p.interval)) {
        day += p.interval - r;
        continue;
      }
    } else if (p.freq == ICAL_WEEKLY_RECURRENCE) {
      const int64_t weeks = (p.weekStartDay(day) - p.weekStartDay(startDay)) / 7;
      if (const int64_t r = positiveMod(weeks, p.interval)) {
        // Jumps to the start of the next week on the grid instead of stepping day by day.
        day = p.weekStartDay(day) + 7 * (p.interval - r);
        continue;
      }
    }
    if (p.takesDay(day)) {
      candidates.clear();
      candidatesOfDay(p, day, dtstart, isDate, budget, candidates);
      for (const WallSeconds t : candidates) {
        if (!budget.spend()) return;
        const int64_t at = p.periodOf(t);
        // A time in a new period closes the previous one, so BYSETPOS always sees whole periods.
        if (!period.empty() && at != currentPeriod && !flush()) return;
        currentPeriod = at;
        period.push_back(t);
      }
    }
    ++day;
  }
  // Flushes the last period, which no later time closed.
  flush();
}

void expandWithLibical(icalrecurrencetype rule, WallSeconds dtstart, bool isDate, WallSeconds from,
                       WallSeconds to, ExpansionBudget& budget, const std::function<bool(WallSeconds)>& emit) {
  // UNTIL is compared by the caller on instants: libical would compare it with zoneless wall times.
  rule.until = icaltime_null_time();
  const IcalRecurIteratorPtr it(icalrecur_iterator_new(rule, icalTimeOf(dtstart, isDate)));
  if (!it) return;
  // spendChecked reads the clock on every step, since one libical step can be slow.
  while (budget.spendChecked()) {
    const icaltimetype next = icalrecur_iterator_next(it.get());
    if (icaltime_is_null_time(next)) return;
    const WallSeconds t = wallOf(next);
    if (t >= to) return;
    if (t >= from && !emit(t)) return;
  }
}

}  // namespace

// Both paths leave UNTIL to the caller, and an empty or reversed window yields nothing.
void forEachRuleOccurrence(icalrecurrencetype rule, WallSeconds dtstart, bool isDate, WallSeconds from,
                           WallSeconds to, ExpansionBudget& budget,
                           const std::function<bool(WallSeconds)>& emit) {
  if (rule.freq == ICAL_NO_RECURRENCE || from >= to) return;
  if (rule.freq <= ICAL_WEEKLY_RECURRENCE) {
    expandByDays(rule, dtstart, isDate, from, to, budget, emit);
  } else {
    expandWithLibical(rule, dtstart, isDate, from, to, budget, emit);
  }
}
