// Expands one event series and its overrides into the occurrences that overlap a window.
#include "platform/linux/calendar/ical/series_expansion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "platform/linux/calendar/ical/exact_copies.h"
#include "platform/linux/calendar/ical/rule_expansion.h"

namespace orvane::calendar_ical {

namespace {

bool isValidTime(const icaltimetype& t) {
  if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysInMonth(t.year, t.month)) {
    return false;
  }
  return t.is_date || (t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second <= 60);
}

/// A DATE or DATE-TIME property of a component, as written (the first of its kind).
std::optional<ZonedTime> timeOf(icalcomponent* component, icalproperty_kind kind, const ZoneScope& scope) {
  icalproperty* property = icalcomponent_get_first_property(component, kind);
  if (!property) return std::nullopt;
  const icalvalue* value = icalproperty_get_value(property);
  if (!value) return std::nullopt;
  icaltimetype time;
  switch (icalvalue_isa(value)) {
    case ICAL_DATETIME_VALUE: time = icalvalue_get_datetime(value); break;
    case ICAL_DATE_VALUE: time = icalvalue_get_date(value); break;
    default: return std::nullopt;
  }
  if (!isValidTime(time)) return std::nullopt;
  return zonedTimeOf(time, property, scope);
}

/// The DTEND of a component that starts at `start`. A floating end of a start in a zone (Outlook
/// writes them) is read in the start's zone, so that the event does not end before it starts.
std::optional<ZonedTime> endOf(icalcomponent* component, const ZonedTime& start, const ZoneScope& scope) {
  std::optional<ZonedTime> end = timeOf(component, ICAL_DTEND_PROPERTY, scope);
  if (end && end->floating && !start.floating && !start.isDate) end->zone = start.zone;
  return end;
}

/// How long each occurrence lasts: nominal days (a day across a change of clocks lasts 23 or
/// 25 hours) and exact seconds.
struct Span {
  int64_t days = 0;
  double seconds = 0;
};

Span defaultSpan(const ZonedTime& start) { return start.isDate ? Span{1, 0} : Span{}; }

/// DTEND gives the same exact duration to every occurrence; DURATION counts its days and weeks
/// nominally; none when the component has neither.
std::optional<Span> spanOf(icalcomponent* component, const ZonedTime& start, const ZoneScope& scope) {
  if (const auto end = endOf(component, start, scope)) {
    if (start.isDate && end->isDate) {
      const int64_t days = (end->wall - start.wall) / kSecondsPerDay;
      return Span{days > 0 ? days : 1, 0};
    }
    return Span{0, std::max(0.0, instantOf(*end) - instantOf(start))};
  }
  if (icalproperty* property = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY)) {
    const icaldurationtype d = icalproperty_get_duration(property);
    if (d.is_neg) return Span{};
    return Span{static_cast<int64_t>(d.weeks) * 7 + d.days,
                static_cast<double>(d.hours) * 3600 + d.minutes * 60.0 + d.seconds};
  }
  return std::nullopt;
}

double endAt(WallSeconds wall, Zone zone, double start, const Span& span) {
  if (span.days == 0) return start + span.seconds;
  return std::max(start, instantOf(wall + span.days * kSecondsPerDay, zone) + span.seconds);
}

/// The last instant at which an occurrence may start under the rule's UNTIL.
double untilOf(const icalrecurrencetype& rule, Zone zone) {
  if (icaltime_is_null_time(rule.until) || !isValidTime(rule.until)) return std::numeric_limits<double>::infinity();
  if (rule.until.is_date) return instantOf(wallOf(rule.until) + kSecondsPerDay, zone) - 1;
  if (icaltime_is_utc(rule.until)) return static_cast<double>(wallOf(rule.until));
  return instantOf(wallOf(rule.until), zone);
}

bool isCancelled(icalcomponent* component) {
  return icalcomponent_get_first_property(component, ICAL_STATUS_PROPERTY) &&
         icalcomponent_get_status(component) == ICAL_STATUS_CANCELLED;
}

struct Instance {
  double end = 0;
  bool allDay = false;
};

/// Adds the occurrences of the master's RRULEs from `from` up to `to` (wall times in its zone).
void addRuleOccurrences(icalcomponent* master, const ZonedTime& start, const Span& span, WallSeconds from,
                        WallSeconds to, FileBudget& budget, std::map<double, Instance>& instances) {
  const Zone zone = start.zone;
  for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY); p;
       p = icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY)) {
    const icalrecurrencetype rule = icalproperty_get_rrule(p);
    const double until = untilOf(rule, zone);
    forEachRuleOccurrence(rule, start.wall, start.isDate, from, to, budget, [&](WallSeconds wall) {
      const double at = instantOf(wall, zone);
      if (at > until || !budget.keep()) return false;
      instances.emplace(at, Instance{endAt(wall, zone, at, span), start.isDate});
      return true;
    });
  }
}

/// Adds the master's RDATEs: periods, dates and times.
void addRdates(icalcomponent* master, const Span& span, const ZoneScope& scope, FileBudget& budget,
               std::map<double, Instance>& instances) {
  for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY);
       p && budget.spend() && budget.keep(); p = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY)) {
    const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
    if (!icalperiodtype_is_null_period(rdate.period)) {
      if (!isValidTime(rdate.period.start)) continue;
      const ZonedTime periodStart = zonedTimeOf(rdate.period.start, p, scope);
      const double at = instantOf(periodStart);
      double end = at + icaldurationtype_as_int(rdate.period.duration);
      if (isValidTime(rdate.period.end)) end = instantOf(zonedTimeOf(rdate.period.end, p, scope));
      instances.emplace(at, Instance{std::max(at, end), false});
    } else if (isValidTime(rdate.time)) {
      const ZonedTime time = zonedTimeOf(rdate.time, p, scope);
      const double at = instantOf(time);
      instances.emplace(at, Instance{endAt(time.wall, time.zone, at, span), time.isDate});
    }
  }
}

/// Removes the occurrences that the master's EXDATEs name.
void removeExdates(icalcomponent* master, const ZonedTime& start, const ZoneScope& scope, FileBudget& budget,
                   std::map<double, Instance>& instances) {
  std::set<int64_t> excludedDays;  // DATE exceptions of a series with times: the whole local day
  for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); p && budget.spend();
       p = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
    const icaltimetype exdate = icalproperty_get_exdate(p);
    if (!isValidTime(exdate)) continue;
    const ZonedTime time = zonedTimeOf(exdate, p, scope);
    if (time.isDate && !start.isDate) {
      excludedDays.insert(floorDiv(time.wall, kSecondsPerDay));
    } else {
      instances.erase(instantOf(time));
    }
  }
  if (!excludedDays.empty()) {
    std::erase_if(instances, [&](const auto& entry) {
      return excludedDays.count(floorDiv(wallAt(entry.first, start.zone), kSecondsPerDay)) > 0;
    });
  }
}

/// The occurrences of the master's recurrence set near the window, keyed by start instant;
/// `slack` seconds more on each side, for occurrences that overrides move by up to that much.
void expandMaster(icalcomponent* master, const ZonedTime& start, const Span& span, const ZoneScope& scope,
                  const Window& window, double slack, FileBudget& budget, std::map<double, Instance>& instances) {
  const Zone zone = start.zone;
  const double first = instantOf(start);
  instances.emplace(first, Instance{endAt(start.wall, zone, first, span), start.isDate});

  // Occurrences that start up to one span (plus slack for clock changes) before the window can
  // still reach into it.
  const auto extra = static_cast<WallSeconds>(std::min(slack, 1e11));
  const WallSeconds from = wallAt(window.start, zone) - span.days * kSecondsPerDay -
                           static_cast<WallSeconds>(span.seconds) - 2 * kSecondsPerDay - extra;
  const WallSeconds to = wallAt(window.end, zone) + 2 * kSecondsPerDay + extra;
  addRuleOccurrences(master, start, span, from, to, budget, instances);
  addRdates(master, span, scope, budget, instances);
  removeExdates(master, start, scope, budget, instances);
}

bool isThisAndFuture(icalcomponent* component) {
  icalproperty* id = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY);
  icalparameter* range = id ? icalproperty_get_first_parameter(id, ICAL_RANGE_PARAMETER) : nullptr;
  return range && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
}

/// The instant of a DTSTART or DTEND: its exact copy while that agrees with a UTC value.
double instantAsWritten(icalcomponent* component, icalproperty_kind kind, const ZonedTime& time) {
  const double at = instantOf(time);
  if (time.isDate || time.zone != icaltimezone_get_utc_timezone()) return at;
  return exactInstantOf(component, kind, at).value_or(at);
}

/// The start of the series' occurrence that a RECURRENCE-ID names. Where one is a date and the
/// other a time (Outlook writes midnight in its zone for the days of an all-day series), the
/// RECURRENCE-ID names the occurrence of its date: the date as written, or in local time when
/// written in UTC.
double occurrenceNamed(const ZonedTime& id, const std::optional<ZonedTime>& start,
                       const std::map<double, Instance>& instances) {
  if (!start || start->isDate == id.isDate) return instantOf(id);
  const WallSeconds wall = id.zone == icaltimezone_get_utc_timezone() ? wallAt(instantOf(id), nullptr) : id.wall;
  const int64_t day = floorDiv(wall, kSecondsPerDay);
  const double midnight = instantOf(day * kSecondsPerDay, start->zone);
  if (start->isDate) return midnight;
  const auto found = instances.lower_bound(midnight);
  if (found != instances.end() && floorDiv(wallAt(found->first, start->zone), kSecondsPerDay) == day)
    return found->first;
  return midnight;
}

/// One override of a series.
struct Change {
  icalcomponent* component = nullptr;
  std::optional<ZonedTime> id;
  std::optional<ZonedTime> start;  // DTSTART, else the RECURRENCE-ID
  std::optional<Span> span;        // none: the master's
  bool range = false;              // RANGE=THISANDFUTURE
  bool cancelled = false;
  double occurrence = 0;  // the start of the occurrence it replaces, when it has an id
  WallSeconds shift = 0;  // how far it moves that occurrence, in the series' wall time
};

double utcSecondsOf(icalcomponent* component, icalproperty_kind kind) {
  icalproperty* property = icalcomponent_get_first_property(component, kind);
  if (!property) return -std::numeric_limits<double>::infinity();
  const icaltimetype time =
      kind == ICAL_LASTMODIFIED_PROPERTY ? icalproperty_get_lastmodified(property) : icalproperty_get_dtstamp(property);
  return isValidTime(time) ? static_cast<double>(wallOf(time)) : -std::numeric_limits<double>::infinity();
}

}  // namespace

bool supersedes(icalcomponent* later, icalcomponent* earlier) {
  const auto version = [](icalcomponent* c) {
    const int sequence =
        icalcomponent_get_first_property(c, ICAL_SEQUENCE_PROPERTY) ? icalcomponent_get_sequence(c) : 0;
    return std::make_tuple(sequence, utcSecondsOf(c, ICAL_LASTMODIFIED_PROPERTY),
                           utcSecondsOf(c, ICAL_DTSTAMP_PROPERTY));
  };
  return version(later) >= version(earlier);
}

bool overlaps(double start, double end, const Window& window) {
  if (window.end < window.start) return false;
  end = std::max(start, end);
  if (start == end)
    return window.start == window.end ? start == window.start : window.start <= start && start < window.end;
  if (window.start == window.end) return start <= window.start && window.start < end;
  return start < window.end && end > window.start;
}

namespace {

/// The overrides of a series; `slack` grows to how far those of a range move occurrences, and how
/// long they make them.
std::vector<Change> changesOf(const std::vector<icalcomponent*>& overrides, const ZoneScope& scope,
                              const std::optional<Span>& masterSpan, FileBudget& budget, double& slack) {
  std::vector<Change> changes;
  for (icalcomponent* o : overrides) {
    if (!budget.spend()) break;
    Change change;
    change.component = o;
    change.id = timeOf(o, ICAL_RECURRENCEID_PROPERTY, scope);
    change.start = timeOf(o, ICAL_DTSTART_PROPERTY, scope);
    if (!change.start) change.start = change.id;
    if (change.start) change.span = spanOf(o, *change.start, scope);
    change.range = isThisAndFuture(o) && change.id;
    change.cancelled = isCancelled(o);
    if (change.range && change.start) {
      const Span span = change.span.value_or(masterSpan.value_or(Span{}));
      slack = std::max(slack, std::fabs(instantOf(*change.start) - instantOf(*change.id)) +
                                  static_cast<double>(span.days * kSecondsPerDay) + span.seconds);
    }
    changes.push_back(change);
  }
  return changes;
}

/// Appends a single event (no recurrence, no overrides): its times may carry exact copies.
void appendSingle(icalcomponent* master, const ZonedTime& start, const Span& span, const ZoneScope& scope,
                  const Window& window, std::vector<Occurrence>& out) {
  if (isCancelled(master)) return;
  const double visible = instantOf(start);
  const double at = instantAsWritten(master, ICAL_DTSTART_PROPERTY, start);
  double end = endAt(start.wall, start.zone, visible, span);
  // A DATE end lasts as spanOf counts it: at least one day.
  if (const auto dtend = endOf(master, start, scope); dtend && !dtend->isDate)
    end = instantAsWritten(master, ICAL_DTEND_PROPERTY, *dtend);
  end = std::max(at, end);
  if (overlaps(at, end, window)) out.push_back({master, at, end, start.isDate});
}

/// Of several versions of one override, the latest counts: `latest` gets the latest of each
/// occurrence they name, by its start; the others are marked in what is returned.
std::vector<bool> pickLatest(std::vector<Change>& changes, const std::optional<ZonedTime>& start,
                             const std::map<double, Instance>& instances, std::map<double, std::size_t>& latest) {
  std::vector<bool> superseded(changes.size(), false);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    Change& change = changes[i];
    if (!change.id) continue;
    change.occurrence = occurrenceNamed(*change.id, start, instances);
    const auto [found, added] = latest.try_emplace(change.occurrence, i);
    if (added) continue;
    const bool newer = supersedes(change.component, changes[found->second].component);
    superseded[newer ? found->second : i] = true;
    if (newer) found->second = i;
  }
  return superseded;
}

/// Appends the master's occurrences. Each override replaces its occurrence; one for a range also
/// moves the later occurrences as it moved its own, gives them its length and texts (or removes
/// them, when cancelled), up to the next range.
void appendInstances(icalcomponent* master, const std::optional<ZonedTime>& start,
                     const std::optional<Span>& masterSpan, std::vector<Change>& changes,
                     const std::map<double, std::size_t>& latest, std::map<double, Instance>& instances,
                     const Window& window, std::vector<Occurrence>& out) {
  std::vector<const Change*> ranges;
  for (const auto& [occurrence, i] : latest) {
    instances.erase(occurrence);
    Change& change = changes[i];
    if (!change.range || !start || !change.start) continue;
    change.shift = wallAt(instantOf(*change.start), start->zone) - wallAt(change.occurrence, start->zone);
    ranges.push_back(&change);
  }
  // A cancelled series shows none of its own occurrences; its overrides stand by their own STATUS.
  const bool masterCancelled = master && isCancelled(master);
  auto nextRange = ranges.begin();
  const Change* range = nullptr;
  for (const auto& [at, instance] : instances) {
    while (nextRange != ranges.end() && (*nextRange)->occurrence < at) range = *nextRange++;
    if (!range) {
      if (!masterCancelled && overlaps(at, instance.end, window))
        out.push_back({master, at, instance.end, instance.allDay});
      continue;
    }
    if (range->cancelled) continue;
    const WallSeconds moved = wallAt(at, start->zone) + range->shift;
    const double movedAt = instantOf(moved, start->zone);
    const double end = endAt(moved, start->zone, movedAt, range->span.value_or(*masterSpan));
    if (overlaps(movedAt, end, window)) out.push_back({range->component, movedAt, end, range->start->isDate});
  }
}

/// Appends the overrides themselves: the latest version of each, unless cancelled.
void appendChanges(const std::vector<Change>& changes, const std::vector<bool>& superseded,
                   const std::optional<Span>& masterSpan, const Window& window, std::vector<Occurrence>& out) {
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const Change& change = changes[i];
    if (superseded[i] || change.cancelled || !change.start) continue;
    const Span span = change.span.value_or(masterSpan.value_or(defaultSpan(*change.start)));
    const double at = instantOf(*change.start);
    const double end = endAt(change.start->wall, change.start->zone, at, span);
    if (overlaps(at, end, window)) out.push_back({change.component, at, end, change.start->isDate});
  }
}

}  // namespace

void expandSeries(icalcomponent* master, const std::vector<icalcomponent*>& overrides, const ZoneScope& scope,
                  const Window& window, FileBudget& budget, std::vector<Occurrence>& out) {
  const std::size_t first = out.size();
  const std::optional<ZonedTime> start = master ? timeOf(master, ICAL_DTSTART_PROPERTY, scope) : std::nullopt;
  const std::optional<Span> masterSpan =
      start ? std::optional<Span>(spanOf(master, *start, scope).value_or(defaultSpan(*start))) : std::nullopt;
  double slack = 0;
  std::vector<Change> changes = changesOf(overrides, scope, masterSpan, budget, slack);

  std::map<double, Instance> instances;
  const bool recurring = master && (icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY) ||
                                    icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY));
  if (start && !recurring && changes.empty()) {
    appendSingle(master, *start, *masterSpan, scope, window, out);
    return;
  }
  if (start) expandMaster(master, *start, *masterSpan, scope, window, slack, budget, instances);
  std::map<double, std::size_t> latest;
  const std::vector<bool> superseded = pickLatest(changes, start, instances, latest);
  appendInstances(master, start, masterSpan, changes, latest, instances, window, out);
  appendChanges(changes, superseded, masterSpan, window, out);
  std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                   [](const Occurrence& a, const Occurrence& b) { return a.start < b.start; });
}

}  // namespace orvane::calendar_ical
