// A zone's changes of offset as a table, from the yearly rules and dates of its VTIMEZONE.
#include "platform/linux/calendar/ical/zone_table.h"

#include "platform/linux/calendar/ical/rule_expansion.h"

#include <algorithm>
#include <utility>

namespace orvane::calendar_ical {

namespace {

// One onset of an offset: the UTC instant it takes effect, the offset from then on, and the offset
// it replaces. The earliest onset's offsetFrom becomes the table's offsetBefore.
struct Change {
  int64_t instant;
  int offsetTo;
  int offsetFrom;
};

// libical ends each BY array with ICAL_RECURRENCE_ARRAY_MAX, so a rule part with no values holds
// that marker in its first slot.
template <std::size_t N>
bool empty(const short (&values)[N]) {
  return values[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

/// The days (since the epoch) of a month that a yearly rule's BYMONTHDAY and BYDAY take; the
/// day of DTSTART without either.
std::vector<int64_t> daysOfMonth(int64_t year, int month, const std::vector<int>& monthDays,
                                 const std::vector<int>& weekdays, int startDay) {
  const int64_t first = daysFromCivil(year, month, 1);
  const int length = daysInMonth(year, month);
  // A BYDAY value: 1 Sunday to 7 Saturday, and its position (0 every one, n the nth, -n the nth
  // from the end of the month).
  const auto takes = [&](int day, short byDay) {
    // libical numbers Sunday 1 to Saturday 7, so subtracting 1 matches weekdayOfDays, where day 0
    // (a Thursday) gives 4.
    const int weekday = static_cast<int>(icalrecurrencetype_day_day_of_week(byDay)) - 1;
    const int position = icalrecurrencetype_day_position(byDay);
    if (weekdayOfDays(first + day - 1) != weekday) return false;
    // Position 2 takes days 8 to 14, since (day - 1) / 7 + 1 is 2 there. Position -1 in a 31-day
    // month takes days 25 to 31, since (31 - day) / 7 + 1 is 1 there.
    if (position > 0) return (day - 1) / 7 + 1 == position;
    if (position < 0) return (length - day) / 7 + 1 == -position;
    return true;
  };
  std::vector<int64_t> days;
  for (int day = 1; day <= length; ++day) {
    bool taken = true;
    if (!monthDays.empty()) {
      // A negative BYMONTHDAY counts from the month's end: -1 in a 30-day month is day 30, because
      // 30 + (-1) + 1 = 30.
      taken = std::any_of(monthDays.begin(), monthDays.end(),
                          [&](int d) { return d == day || (d < 0 && length + d + 1 == day); });
    } else if (weekdays.empty()) {
      // With neither BYMONTHDAY nor BYDAY, each month takes only DTSTART's day.
      taken = day == startDay;
    }
    // With both parts, BYDAY filters the BYMONTHDAY days. For example, BYDAY=SU with
    // BYMONTHDAY=24..30 takes the one Sunday among them.
    if (taken && !weekdays.empty()) {
      taken = std::any_of(weekdays.begin(), weekdays.end(), [&](int w) { return takes(day, static_cast<short>(w)); });
    }
    if (taken) days.push_back(first + day - 1);
  }
  return days;
}

/// Adds the onsets of a yearly rule before `endYear`; false for a rule the table does not follow.
bool addRule(const icalrecurrencetype& rule, WallSeconds start, int offsetFrom, int offsetTo, int64_t endYear,
             std::vector<Change>& changes) {
  // Any other form of rule makes zoneTableOf give up on the whole VTIMEZONE, and libical converts
  // that zone.
  const bool plainYearly = rule.freq == ICAL_YEARLY_RECURRENCE && rule.interval <= 1 && rule.count == 0 &&
                           empty(rule.by_second) && empty(rule.by_minute) && empty(rule.by_hour) &&
                           empty(rule.by_year_day) && empty(rule.by_week_no) && empty(rule.by_set_pos);
  if (!plainYearly) return false;
  const bool until = !icaltime_is_null_time(rule.until);
  // Only a UTC date-time UNTIL is accepted, since it is compared with onset instants in UTC.
  if (until && (rule.until.is_date || !icaltime_is_utc(rule.until))) return false;
  const double untilInstant = until ? static_cast<double>(wallOf(rule.until)) : 0;
  const int64_t startDays = floorDiv(start, kSecondsPerDay);
  const WallSeconds timeOfDay = start - startDays * kSecondsPerDay;
  const CivilDate startDate = civilFromDays(startDays);
  std::vector<int> months = valuesOf(rule.by_month);
  if (months.empty()) months.push_back(startDate.month);
  std::sort(months.begin(), months.end());
  if (months.front() < 1 || months.back() > 12) return false;
  const std::vector<int> monthDays = valuesOf(rule.by_month_day);
  const std::vector<int> weekdays = valuesOf(rule.by_day);
  // Years ascend, months are sorted and days ascend, so onsets come in time order.
  for (int64_t year = startDate.year; year < endYear; ++year) {
    for (const int month : months) {
      for (const int64_t day : daysOfMonth(year, month, monthDays, weekdays, startDate.day)) {
        const WallSeconds onset = day * kSecondsPerDay + timeOfDay;
        if (onset <= start) continue;  // DTSTART is the first onset, taken on its own
        // The onset's wall time is read in the offset in force before it. For example, 02:00 with
        // offsetFrom +3600 is 01:00 UTC.
        const int64_t instant = onset - offsetFrom;
        // Since onsets come in order, the first one past UNTIL ends the rule, and the rule still
        // counts as followed.
        if (until && static_cast<double>(instant) > untilInstant) return true;
        changes.push_back({instant, offsetTo, offsetFrom});
      }
    }
  }
  return true;
}

}  // namespace

std::optional<ZoneTable> zoneTableOf(icalcomponent* vtimezone, int64_t endYear) {
  if (!vtimezone) return std::nullopt;
  std::vector<Change> changes;
  for (icalcomponent* part = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); part;
       part = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
    const icalcomponent_kind kind = icalcomponent_isa(part);
    // ICAL_XSTANDARD_COMPONENT and ICAL_XDAYLIGHT_COMPONENT are libical's kinds for STANDARD and
    // DAYLIGHT parts. A part without both offsets or a DTSTART rejects the whole zone.
    if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT) continue;
    icalproperty* from = icalcomponent_get_first_property(part, ICAL_TZOFFSETFROM_PROPERTY);
    icalproperty* to = icalcomponent_get_first_property(part, ICAL_TZOFFSETTO_PROPERTY);
    icalproperty* dtstart = icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY);
    if (!from || !to || !dtstart) return std::nullopt;
    const int offsetFrom = icalproperty_get_tzoffsetfrom(from);
    const int offsetTo = icalproperty_get_tzoffsetto(to);
    const icaltimetype startTime = icalproperty_get_dtstart(dtstart);
    // DTSTART must be a local date-time, because it is read in offsetFrom.
    if (icaltime_is_null_time(startTime) || startTime.is_date || icaltime_is_utc(startTime)) return std::nullopt;
    const WallSeconds start = wallOf(startTime);
    // DTSTART is itself an onset, unless it falls in endYear or later.
    if (startTime.year < endYear) changes.push_back({start - offsetFrom, offsetTo, offsetFrom});
    for (icalproperty* rdate = icalcomponent_get_first_property(part, ICAL_RDATE_PROPERTY); rdate;
         rdate = icalcomponent_get_next_property(part, ICAL_RDATE_PROPERTY)) {
      const icaldatetimeperiodtype value = icalproperty_get_rdate(rdate);
      // RDATE periods and plain dates are rejected. A UTC RDATE is already an instant; a local one
      // is read in offsetFrom.
      if (!icalperiodtype_is_null_period(value.period) || icaltime_is_null_time(value.time) || value.time.is_date) {
        return std::nullopt;
      }
      if (value.time.year >= endYear) continue;
      const WallSeconds onset = wallOf(value.time);
      changes.push_back({icaltime_is_utc(value.time) ? onset : onset - offsetFrom, offsetTo, offsetFrom});
    }
    for (icalproperty* rrule = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); rrule;
         rrule = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
      if (!addRule(icalproperty_get_rrule(rrule), start, offsetFrom, offsetTo, endYear, changes)) return std::nullopt;
    }
  }
  if (changes.empty()) return std::nullopt;
  // A stable sort keeps equal instants in the order the parts listed them. wallIn then uses the
  // last of them.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const Change& a, const Change& b) { return a.instant < b.instant; });
  ZoneTable table;
  // Before the first change, the offset that change starts from holds.
  table.offsetBefore = changes.front().offsetFrom;
  table.changes.reserve(changes.size());
  table.offsets.reserve(changes.size());
  for (const Change& change : changes) {
    table.changes.push_back(change.instant);
    table.offsets.push_back(change.offsetTo);
  }
  return table;
}

WallSeconds wallIn(const ZoneTable& table, int64_t instant) {
  // upper_bound finds the first change after the instant, so the change before it governs. For
  // example, with changes {100, 200} and offsets {3600, 7200}, instant 200 gets 7200 and instant
  // 99 gets offsetBefore.
  const auto after = std::upper_bound(table.changes.begin(), table.changes.end(), instant);
  const int offset = after == table.changes.begin()
                         ? table.offsetBefore
                         : table.offsets[static_cast<std::size_t>(after - table.changes.begin() - 1)];
  return instant + offset;
}

}  // namespace orvane::calendar_ical
