// Expands one recurrence rule day by day in wall-clock time, within the item's budget.
#include "platform/linux/calendar/ical/rule_expansion.h"

#include <algorithm>
#include <bitset>
#include <utility>
#include <vector>

namespace orvane::calendar_ical {

// Every rule is expanded here, day by day with arithmetic jumps over the periods that its
// INTERVAL skips, so each step is small and counted in the file's budget. libical's iterator
// walks rules one unit (second, minute, hour, day, month) at a time from DTSTART and cannot skip
// ahead correctly (icalrecur_iterator_set_start misplaces intervals): a single step of a rule
// like FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30 runs for hours there, and one of
// FREQ=MONTHLY;BYMONTH=4;BYMONTHDAY=31 for more than a second. A day costs one step, each
// candidate time of a day one more; rules without COUNT are walked from the window on, those
// with COUNT from DTSTART.

namespace {

int64_t positiveMod(int64_t a, int64_t b) { return ((a % b) + b) % b; }

template <std::size_t Bits>
std::bitset<Bits> bitsOf(const std::vector<int>& values, int lowest) {
  std::bitset<Bits> bits;
  for (const int v : values) {
    if (v - lowest >= 0 && v - lowest < static_cast<int>(Bits)) bits.set(static_cast<std::size_t>(v - lowest));
  }
  return bits;
}

template <std::size_t Bits>
std::vector<int> listOf(const std::bitset<Bits>& bits, bool given, int fallback) {
  if (!given) return {fallback};
  std::vector<int> out;
  for (std::size_t i = 0; i < Bits; ++i) {
    if (bits.test(i)) out.push_back(static_cast<int>(i));
  }
  return out;
}

int64_t monthIndexOf(const CivilDate& date) { return date.year * 12 + date.month - 1; }

int64_t firstDayOfMonthIndex(int64_t index) {
  return daysFromCivil(floorDiv(index, 12), static_cast<int>(positiveMod(index, 12)) + 1, 1);
}

int64_t daysInYear(int64_t year) { return daysFromCivil(year + 1, 1, 1) - daysFromCivil(year, 1, 1); }

/// A weekday of BYDAY with its position: 0 for every one, n for the nth of the month or year,
/// -n for the nth from its end.
struct OrdinalDay {
  int position;
  int weekday;  // 0 Sunday .. 6 Saturday
};

/// A rule: which days it takes, which times of those days, and how they group into the periods
/// that INTERVAL counts and BYSETPOS picks from.
struct DayPattern {
  icalrecurrencetype_frequency freq = ICAL_DAILY_RECURRENCE;
  int64_t interval = 1;
  int weekStart = 1;  // 0 Sunday .. 6 Saturday
  bool byHour = false, byMinute = false, bySecond = false, byMonth = false, byWeekday = false;
  bool ordinalsInYear = false;  // BYDAY positions count in the year, not the month
  std::bitset<24> hours;
  std::bitset<60> minutes;
  std::bitset<60> seconds;
  std::bitset<12> months;
  std::vector<OrdinalDay> weekdays;
  std::vector<int> monthDays, yearDays, weekNumbers, setPositions;

  int64_t weekStartDay(int64_t day) const { return day - positiveMod(weekdayOfDays(day) - weekStart, 7); }

  /// The first day of week 1 of a year: the week (from WKST) that holds at least four of its days.
  int64_t firstWeekOf(int64_t year) const { return weekStartDay(daysFromCivil(year, 1, 4)); }

  bool inWeekNumbers(int64_t day, int64_t year) const {
    int64_t first = firstWeekOf(year);
    if (day < first) {
      first = firstWeekOf(--year);
    } else if (day >= firstWeekOf(year + 1)) {
      first = firstWeekOf(++year);
    }
    const int64_t weeks = (firstWeekOf(year + 1) - first) / 7;
    const int64_t number = (day - first) / 7 + 1;
    return std::any_of(weekNumbers.begin(), weekNumbers.end(),
                       [&](int w) { return w == number || w == number - weeks - 1; });
  }

  bool takesWeekday(int64_t day, const CivilDate& date) const {
    const int weekday = weekdayOfDays(day);
    const int64_t index = ordinalsInYear ? day - daysFromCivil(date.year, 1, 1) : date.day - 1;
    const int64_t length = ordinalsInYear ? daysInYear(date.year) : daysInMonth(date.year, date.month);
    const int64_t fromStart = index / 7 + 1, fromEnd = -((length - 1 - index) / 7 + 1);
    return std::any_of(weekdays.begin(), weekdays.end(), [&](const OrdinalDay& d) {
      return d.weekday == weekday && (d.position == 0 || d.position == fromStart || d.position == fromEnd);
    });
  }

  bool takesDay(int64_t day) const {
    const CivilDate date = civilFromDays(day);
    if (byMonth && !months.test(static_cast<std::size_t>(date.month - 1))) return false;
    if (byWeekday && !takesWeekday(day, date)) return false;
    if (!monthDays.empty()) {
      const int length = daysInMonth(date.year, date.month);
      const bool hit = std::any_of(monthDays.begin(), monthDays.end(),
                                   [&](int v) { return v > 0 ? v == date.day : length + 1 + v == date.day; });
      if (!hit) return false;
    }
    if (!yearDays.empty()) {
      const int64_t dayOfYear = day - daysFromCivil(date.year, 1, 1) + 1;
      const int64_t length = daysInYear(date.year);
      const bool hit = std::any_of(yearDays.begin(), yearDays.end(),
                                   [&](int v) { return v > 0 ? v == dayOfYear : length + 1 + v == dayOfYear; });
      if (!hit) return false;
    }
    return weekNumbers.empty() || inWeekNumbers(day, date.year);
  }

  /// The period that INTERVAL counts and BYSETPOS picks from, of a wall time.
  int64_t periodOf(WallSeconds t) const {
    const int64_t day = floorDiv(t, kSecondsPerDay);
    switch (freq) {
      case ICAL_SECONDLY_RECURRENCE: return t;
      case ICAL_MINUTELY_RECURRENCE: return floorDiv(t, 60);
      case ICAL_HOURLY_RECURRENCE: return floorDiv(t, 3600);
      case ICAL_WEEKLY_RECURRENCE: return floorDiv(weekStartDay(day), 7);
      case ICAL_MONTHLY_RECURRENCE: return monthIndexOf(civilFromDays(day));
      case ICAL_YEARLY_RECURRENCE: return civilFromDays(day).year;
      default: return day;
    }
  }

  /// The first day of the period that holds `day`, for the periods longer than a day.
  int64_t periodStart(int64_t day) const {
    switch (freq) {
      case ICAL_WEEKLY_RECURRENCE: return weekStartDay(day);
      case ICAL_MONTHLY_RECURRENCE: return firstDayOfMonthIndex(monthIndexOf(civilFromDays(day)));
      case ICAL_YEARLY_RECURRENCE: return daysFromCivil(civilFromDays(day).year, 1, 1);
      default: return day;
    }
  }

  /// The first day of the period `count` periods after the one that holds `day`.
  int64_t periodsLater(int64_t day, int64_t count) const {
    switch (freq) {
      case ICAL_WEEKLY_RECURRENCE: return weekStartDay(day) + 7 * count;
      case ICAL_MONTHLY_RECURRENCE: return firstDayOfMonthIndex(monthIndexOf(civilFromDays(day)) + count);
      case ICAL_YEARLY_RECURRENCE: return daysFromCivil(civilFromDays(day).year + count, 1, 1);
      default: return day + count;
    }
  }

  /// Whether the `unit` (an hour, a minute, a second) that holds `t` is one of INTERVAL's from
  /// the one that holds DTSTART.
  bool aligned(int64_t unit, WallSeconds t, WallSeconds dtstart) const {
    return positiveMod(floorDiv(t, unit) - floorDiv(dtstart, unit), interval) == 0;
  }

  /// How many periods of INTERVAL's unit lie between the ones that hold two days.
  int64_t periodsBetween(int64_t from, int64_t to) const {
    switch (freq) {
      case ICAL_WEEKLY_RECURRENCE: return (weekStartDay(to) - weekStartDay(from)) / 7;
      case ICAL_MONTHLY_RECURRENCE: return monthIndexOf(civilFromDays(to)) - monthIndexOf(civilFromDays(from));
      case ICAL_YEARLY_RECURRENCE: return civilFromDays(to).year - civilFromDays(from).year;
      default: return to - from;
    }
  }
};

/// What DTSTART gives where the rule names no day of its period.
void addDaysOfStart(DayPattern& p, WallSeconds dtstart) {
  const int64_t startDay = floorDiv(dtstart, kSecondsPerDay);
  const CivilDate start = civilFromDays(startDay);
  const int startWeekday = weekdayOfDays(startDay);
  const bool namesDays = !p.weekdays.empty() || !p.monthDays.empty() || !p.yearDays.empty();
  if (p.freq == ICAL_WEEKLY_RECURRENCE && p.weekdays.empty()) {
    p.weekdays.push_back({0, startWeekday});
  } else if (p.freq == ICAL_MONTHLY_RECURRENCE && !namesDays) {
    p.monthDays = {start.day};
  } else if (p.freq == ICAL_YEARLY_RECURRENCE && !namesDays) {
    if (!p.weekNumbers.empty()) {
      p.weekdays.push_back({0, startWeekday});
    } else {
      if (!p.byMonth) p.months.set(static_cast<std::size_t>(start.month - 1));
      p.byMonth = true;
      p.monthDays = {start.day};
    }
  }
}

DayPattern patternOf(const icalrecurrencetype& rule, WallSeconds dtstart, bool isDate) {
  DayPattern p;
  p.freq = isDate && rule.freq < ICAL_DAILY_RECURRENCE ? ICAL_DAILY_RECURRENCE : rule.freq;
  p.interval = rule.interval > 0 ? rule.interval : 1;
  if (rule.week_start >= ICAL_SUNDAY_WEEKDAY && rule.week_start <= ICAL_SATURDAY_WEEKDAY) {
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
  // Positions count only in monthly and yearly rules (and not beside week numbers).
  const bool positioned = (p.freq == ICAL_MONTHLY_RECURRENCE || p.freq == ICAL_YEARLY_RECURRENCE) &&
                          rule.by_week_no[0] == ICAL_RECURRENCE_ARRAY_MAX;
  for (const int day : valuesOf(rule.by_day)) {
    const int weekday = static_cast<int>(icalrecurrencetype_day_day_of_week(static_cast<short>(day)));
    if (weekday < 1 || weekday > 7) continue;
    p.weekdays.push_back({positioned ? icalrecurrencetype_day_position(static_cast<short>(day)) : 0, weekday - 1});
  }
  p.ordinalsInYear = p.freq == ICAL_YEARLY_RECURRENCE && !p.byMonth;
  p.monthDays = valuesOf(rule.by_month_day);
  p.yearDays = valuesOf(rule.by_year_day);
  if (p.freq == ICAL_YEARLY_RECURRENCE) p.weekNumbers = valuesOf(rule.by_week_no);
  p.setPositions = valuesOf(rule.by_set_pos);

  addDaysOfStart(p, dtstart);
  p.byWeekday = !p.weekdays.empty();
  return p;
}

/// The candidate start times of the minutes of one day that the pattern takes, for minutely and
/// secondly rules.
void candidatesOfMinutes(const DayPattern& p, WallSeconds midnight, WallSeconds dtstart,
                         const std::vector<int>& seconds, FileBudget& budget, std::vector<WallSeconds>& out) {
  for (int h = 0; h < 24; ++h) {
    if (p.byHour && !p.hours.test(static_cast<std::size_t>(h))) continue;
    for (int m = 0; m < 60; ++m) {
      if (p.byMinute && !p.minutes.test(static_cast<std::size_t>(m))) continue;
      if (!budget.spend()) return;
      const WallSeconds minute = midnight + h * 3600 + m * 60;
      if (p.freq == ICAL_MINUTELY_RECURRENCE) {
        if (!p.aligned(60, minute, dtstart)) continue;
        for (const int s : seconds) out.push_back(minute + s);
      } else {
        for (int s = 0; s < 60; ++s) {
          if (p.bySecond && !p.seconds.test(static_cast<std::size_t>(s))) continue;
          if (p.aligned(1, minute + s, dtstart)) out.push_back(minute + s);
        }
      }
    }
  }
}

/// The candidate start times of one day, ascending.
void candidatesOfDay(const DayPattern& p, int64_t day, WallSeconds dtstart, bool isDate, FileBudget& budget,
                     std::vector<WallSeconds>& out) {
  const WallSeconds midnight = day * kSecondsPerDay;
  if (isDate) {
    out.push_back(midnight);
    return;
  }
  const int64_t timeOfDay = dtstart - floorDiv(dtstart, kSecondsPerDay) * kSecondsPerDay;
  const int dtHour = static_cast<int>(timeOfDay / 3600);
  const int dtMinute = static_cast<int>(timeOfDay / 60 % 60);
  const int dtSecond = static_cast<int>(timeOfDay % 60);
  const std::vector<int> seconds = listOf(p.seconds, p.bySecond, dtSecond);
  switch (p.freq) {
    case ICAL_HOURLY_RECURRENCE:
      for (int h = 0; h < 24; ++h) {
        if ((p.byHour && !p.hours.test(static_cast<std::size_t>(h))) || !p.aligned(3600, midnight + h * 3600, dtstart))
          continue;
        for (const int m : listOf(p.minutes, p.byMinute, dtMinute)) {
          for (const int s : seconds) out.push_back(midnight + h * 3600 + m * 60 + s);
        }
      }
      return;
    case ICAL_MINUTELY_RECURRENCE:
    case ICAL_SECONDLY_RECURRENCE: candidatesOfMinutes(p, midnight, dtstart, seconds, budget, out); return;
    default:  // daily and longer: the times of BYHOUR, BYMINUTE and BYSECOND, else those of DTSTART
      for (const int h : listOf(p.hours, p.byHour, dtHour)) {
        for (const int m : listOf(p.minutes, p.byMinute, dtMinute)) {
          for (const int s : seconds) out.push_back(midnight + h * 3600 + m * 60 + s);
        }
      }
  }
}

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

/// The first and last day that the walk of a rule looks at. Without COUNT nothing before `from`
/// matters, so the walk starts there; always at the start of a period, as set positions count
/// over whole periods.
std::pair<int64_t, int64_t> walkedDays(const DayPattern& p, bool counted, int64_t startDay, WallSeconds from,
                                       WallSeconds to) {
  int64_t day = counted ? startDay : std::max(startDay, floorDiv(from, kSecondsPerDay));
  int64_t lastDay = floorDiv(to - 1, kSecondsPerDay);
  if (p.freq >= ICAL_WEEKLY_RECURRENCE) {
    day = p.periodStart(day);
    if (!p.setPositions.empty()) lastDay = p.periodsLater(lastDay, 1) - 1;
  }
  return {day, lastDay};
}

}  // namespace

void forEachRuleOccurrence(icalrecurrencetype rule, WallSeconds dtstart, bool isDate, WallSeconds from, WallSeconds to,
                           FileBudget& budget, const std::function<bool(WallSeconds)>& emit) {
  if (rule.freq == ICAL_NO_RECURRENCE || rule.freq > ICAL_YEARLY_RECURRENCE || from >= to) return;
  const DayPattern p = patternOf(rule, dtstart, isDate);
  const int64_t startDay = floorDiv(dtstart, kSecondsPerDay);
  const bool counted = rule.count > 0;
  int64_t countLeft = rule.count;
  auto [day, lastDay] = walkedDays(p, counted, startDay, from, to);

  std::vector<WallSeconds> period;
  int64_t currentPeriod = 0;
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
    if (p.freq >= ICAL_DAILY_RECURRENCE) {
      // Periods that INTERVAL skips are jumped over whole.
      if (const int64_t r = positiveMod(p.periodsBetween(startDay, day), p.interval)) {
        day = p.periodsLater(day, p.interval - r);
        continue;
      }
    }
    if (p.takesDay(day)) {
      candidates.clear();
      candidatesOfDay(p, day, dtstart, isDate, budget, candidates);
      for (const WallSeconds t : candidates) {
        if (!budget.spend()) return;
        const int64_t at = p.periodOf(t);
        if (!period.empty() && at != currentPeriod && !flush()) return;
        currentPeriod = at;
        period.push_back(t);
      }
    }
    ++day;
  }
  flush();
}

}  // namespace orvane::calendar_ical
