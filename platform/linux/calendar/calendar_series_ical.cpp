/*
 * Turns one event series, a master and its overrides, into the occurrences that overlap a window,
 * as start and end instants. expandSeries reads DTSTART and a Span from DTEND or DURATION, and
 * checks a lone event directly. Otherwise expandMaster gathers RRULE occurrences through
 * forEachRuleOccurrence and adds RDATEs into a map keyed by start instant, then removes EXDATEs.
 * Occurrences named by an override's RECURRENCE-ID are dropped, non-cancelled overrides are
 * appended with their own times, and the appended range is sorted by start.
 */
#include "platform/linux/calendar/calendar_series_ical.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace {

// Rejects out-of-range dates before any conversion. A DATE's clock fields go unchecked, and second
// 60 is accepted.
bool isValidTime(const icaltimetype& t) {
  if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > daysInMonth(t.year, t.month)) {
    return false;
  }
  return t.is_date || (t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second <= 60);
}

/// A DATE or DATE-TIME property of a component, as written (the first of its kind).
std::optional<ZonedTime> timeOf(icalcomponent* component, icalproperty_kind kind, icalcomponent* calendar) {
  icalproperty* property = icalcomponent_get_first_property(component, kind);
  if (!property) return std::nullopt;
  const icalvalue* value = icalproperty_get_value(property);
  if (!value) return std::nullopt;
  icaltimetype time;
  // Other value types, such as a PERIOD, count as absent.
  switch (icalvalue_isa(value)) {
    case ICAL_DATETIME_VALUE: time = icalvalue_get_datetime(value); break;
    case ICAL_DATE_VALUE: time = icalvalue_get_date(value); break;
    default: return std::nullopt;
  }
  if (!isValidTime(time)) return std::nullopt;
  return zonedTimeOf(time, property, calendar);
}

/// How long each occurrence lasts: nominal days (a day across a change of clocks lasts 23 or
/// 25 hours) and exact seconds.
struct Span {
  int64_t days = 0;
  double seconds = 0;
};

// Without DTEND or DURATION an all-day event lasts one day and a timed one has no length.
Span defaultSpan(const ZonedTime& start) { return start.isDate ? Span{1, 0} : Span{}; }

/// DTEND gives the same exact duration to every occurrence; DURATION counts its days and weeks
/// nominally; none when the component has neither.
std::optional<Span> spanOf(icalcomponent* component, const ZonedTime& start, icalcomponent* calendar) {
  if (const auto end = timeOf(component, ICAL_DTEND_PROPERTY, calendar)) {
    // Two dates give whole days: 20260106 to 20260108 is 2, and an end not after the start still
    // gives one day.
    if (start.isDate && end->isDate) {
      const int64_t days = (end->wall - start.wall) / kSecondsPerDay;
      return Span{days > 0 ? days : 1, 0};
    }
    // Otherwise the exact gap in seconds, clamped at zero.
    return Span{0, std::max(0.0, instantOf(*end) - instantOf(start))};
  }
  if (icalproperty* property = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY)) {
    const icaldurationtype d = icalproperty_get_duration(property);
    // A negative DURATION gives zero length.
    if (d.is_neg) return Span{};
    return Span{static_cast<int64_t>(d.weeks) * 7 + d.days,
                static_cast<double>(d.hours) * 3600 + d.minutes * 60.0 + d.seconds};
  }
  return std::nullopt;
}

// Nominal days are added to the wall time and converted in the zone, so a day across a clock
// change ends at the same local time. The exact seconds follow, and the end never precedes the
// start.
double endAt(WallSeconds wall, Zone zone, double start, const Span& span) {
  if (span.days == 0) return start + span.seconds;
  return std::max(start, instantOf(wall + span.days * kSecondsPerDay, zone) + span.seconds);
}

/// The last instant at which an occurrence may start under the rule's UNTIL.
double untilOf(const icalrecurrencetype& rule, Zone zone) {
  // A missing or invalid UNTIL leaves the rule unbounded here.
  if (icaltime_is_null_time(rule.until) || !isValidTime(rule.until)) return std::numeric_limits<double>::infinity();
  // A DATE UNTIL covers its whole local day, ending one second before the next midnight.
  if (rule.until.is_date) return instantOf(wallOf(rule.until) + kSecondsPerDay, zone) - 1;
  // A UTC UNTIL's wall seconds are used as the instant directly; a floating or zoned one is read
  // in the series' zone.
  if (icaltime_is_utc(rule.until)) return static_cast<double>(wallOf(rule.until));
  return instantOf(wallOf(rule.until), zone);
}

bool isCancelled(icalcomponent* component) {
  // Only an explicit STATUS:CANCELLED counts; a component without STATUS is not cancelled.
  return icalcomponent_get_first_property(component, ICAL_STATUS_PROPERTY) &&
         icalcomponent_get_status(component) == ICAL_STATUS_CANCELLED;
}

struct Instance {
  double end = 0;
  bool allDay = false;
};

/// The occurrences of the master's recurrence set near the window, keyed by start instant.
void expandMaster(icalcomponent* master, const ZonedTime& start, const Span& span, icalcomponent* calendar,
                  const Window& window, ExpansionBudget& budget, std::map<double, Instance>& instances) {
  const Zone zone = start.zone;
  const double first = instantOf(start);
  // DTSTART is always an occurrence, whether or not the rule produces it.
  instances.emplace(first, Instance{endAt(start.wall, zone, first, span), start.isDate});

  // Occurrences that start up to one span (plus slack for clock changes) before the window can
  // still reach into it.
  const WallSeconds from = wallAt(window.start, zone) - span.days * kSecondsPerDay -
                           static_cast<WallSeconds>(span.seconds) - 2 * kSecondsPerDay;
  // The same two-day slack after the window; anything outside it is dropped later by overlaps.
  const WallSeconds to = wallAt(window.end, zone) + 2 * kSecondsPerDay;
  for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY); p;
       p = icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY)) {
    const icalrecurrencetype rule = icalproperty_get_rrule(p);
    const double until = untilOf(rule, zone);
    forEachRuleOccurrence(rule, start.wall, start.isDate, from, to, budget, [&](WallSeconds wall) {
      const double at = instantOf(wall, zone);
      // A time past UNTIL, compared as an instant, ends this rule's walk, and so does running out
      // of kept occurrences.
      if (at > until || !budget.keep()) return false;
      // emplace keeps the first entry at an instant, so a time from two rules or equal to DTSTART
      // is stored once.
      instances.emplace(at, Instance{endAt(wall, zone, at, span), start.isDate});
      return true;
    });
  }

  for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY); p && budget.spend() && budget.keep();
       p = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY)) {
    const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
    // A PERIOD RDATE ends at its explicit end, or else after its duration, and is never all-day; a
    // plain RDATE takes the series span.
    if (!icalperiodtype_is_null_period(rdate.period)) {
      if (!isValidTime(rdate.period.start)) continue;
      const ZonedTime periodStart = zonedTimeOf(rdate.period.start, p, calendar);
      const double at = instantOf(periodStart);
      double end = at + icaldurationtype_as_int(rdate.period.duration);
      if (isValidTime(rdate.period.end)) end = instantOf(zonedTimeOf(rdate.period.end, p, calendar));
      instances.emplace(at, Instance{std::max(at, end), false});
    } else if (isValidTime(rdate.time)) {
      const ZonedTime time = zonedTimeOf(rdate.time, p, calendar);
      const double at = instantOf(time);
      instances.emplace(at, Instance{endAt(time.wall, time.zone, at, span), time.isDate});
    }
  }

  std::set<int64_t> excludedDays;  // DATE exceptions of a series with times: the whole local day
  for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); p && budget.spend();
       p = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
    const icaltimetype exdate = icalproperty_get_exdate(p);
    if (!isValidTime(exdate)) continue;
    const ZonedTime time = zonedTimeOf(exdate, p, calendar);
    // A DATE EXDATE on a timed series removes every occurrence on that local day; otherwise only
    // the exact instant goes.
    if (time.isDate && !start.isDate) {
      excludedDays.insert(floorDiv(time.wall, kSecondsPerDay));
    } else {
      instances.erase(instantOf(time));
    }
  }
  if (!excludedDays.empty()) {
    // Keys are instants, so each is turned back into a local day in the series zone before
    // comparing.
    std::erase_if(instances, [&](const auto& entry) {
      return excludedDays.count(floorDiv(wallAt(entry.first, zone), kSecondsPerDay)) > 0;
    });
  }
}

}  // namespace

// A reversed window takes nothing, and an end before the start is raised to it. A zero-length
// occurrence at s lies in [a, b) when a <= s < b; otherwise each range must start before the other
// ends.
bool overlaps(double start, double end, const Window& window) {
  if (window.end < window.start) return false;
  end = std::max(start, end);
  if (window.start == window.end) return start <= window.start && (window.start < end || start == end);
  if (start == end) return window.start <= start && start < window.end;
  return start < window.end && end > window.start;
}

void expandSeries(icalcomponent* master, const std::vector<icalcomponent*>& overrides,
                  icalcomponent* calendar, const Window& window, ExpansionBudget& budget,
                  std::vector<Occurrence>& out) {
  // Only the occurrences this call appends are sorted at the end.
  const std::size_t first = out.size();
  std::optional<Span> masterSpan;
  // A missing master, or one without a valid DTSTART, adds nothing itself, but its overrides still
  // appear.
  if (const auto start = master ? timeOf(master, ICAL_DTSTART_PROPERTY, calendar) : std::nullopt) {
    const Span span = spanOf(master, *start, calendar).value_or(defaultSpan(*start));
    masterSpan = span;
    const bool recurring = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY) ||
                           icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY);
    if (!recurring && overrides.empty()) {
      const double at = instantOf(*start);
      const double end = endAt(start->wall, start->zone, at, span);
      if (overlaps(at, end, window)) out.push_back({master, at, end, start->isDate});
    } else {
      std::map<double, Instance> instances;
      expandMaster(master, *start, span, calendar, window, budget, instances);
      for (icalcomponent* o : overrides) {
        // Each overridden occurrence leaves the master's set by exact instant, whether the
        // override is cancelled or not.
        if (const auto id = timeOf(o, ICAL_RECURRENCEID_PROPERTY, calendar)) instances.erase(instantOf(*id));
      }
      for (const auto& [at, instance] : instances) {
        if (overlaps(at, instance.end, window)) out.push_back({master, at, instance.end, instance.allDay});
      }
    }
  }

  // An override replaces its occurrence; a cancelled one only removes it.
  for (icalcomponent* o : overrides) {
    if (isCancelled(o)) continue;
    auto start = timeOf(o, ICAL_DTSTART_PROPERTY, calendar);
    // An override without DTSTART takes place at its RECURRENCE-ID.
    if (!start) start = timeOf(o, ICAL_RECURRENCEID_PROPERTY, calendar);
    if (!start) continue;
    auto span = spanOf(o, *start, calendar);
    // Length falls back to the master's span, then to the default.
    if (!span) span = masterSpan.value_or(defaultSpan(*start));
    const double at = instantOf(*start);
    const double end = endAt(start->wall, start->zone, at, *span);
    if (overlaps(at, end, window)) out.push_back({o, at, end, start->isDate});
  }
  // stable_sort keeps equal starts in append order, master occurrences before overrides.
  std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                   [](const Occurrence& a, const Occurrence& b) { return a.start < b.start; });
}
