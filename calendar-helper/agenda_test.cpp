// Tests of the agenda: sorting, duplicates, records, the window's zones and the listing over a fake store.
#include "calendar-helper/agenda.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <limits>
#include <map>
#include <random>

#include "calendar-helper/access.h"
#include "calendar-helper/exit_policy.h"
#include "calendar-helper/fake_services.h"
#include "common/calendar_arithmetic.h"
#include "common/json_line.h"

namespace orvane::calendar_helper {
namespace {

using namespace fake;
using namespace common;

CalendarEvent event(std::optional<std::string> title, double start, double end, std::string uid = "u") {
  CalendarEvent e;
  e.eventIdentifier = uid;
  e.calendarItemIdentifier = "item-" + uid;
  e.title = std::move(title);
  e.startDate = start;
  e.endDate = end;
  e.calendarTitle = "Work";
  return e;
}

CalendarEvent withDetails(CalendarEvent e, std::optional<std::string> location, std::optional<std::string> notes) {
  e.location = std::move(location);
  e.notes = std::move(notes);
  return e;
}

/// The event's record, or "unwritable".
std::string recordOf(const CalendarEvent& e) {
  std::string out;
  return eventRecord(e, out) ? out : "unwritable";
}

/// The agenda's events in its order.
std::vector<CalendarEvent> collapsedAgenda(const std::vector<CalendarEvent>& events) {
  std::vector<CalendarEvent> agenda;
  for (const std::size_t position : collapsedOrder(events)) agenda.push_back(events[position]);
  return agenda;
}

std::vector<std::string> uidsOf(const std::vector<CalendarEvent>& events) {
  std::vector<std::string> uids;
  for (const auto& e : events) uids.push_back(e.eventIdentifier.value_or("-"));
  return uids;
}

// Three events share the start 10 (a1, a2, a0 in input order) and end at 20, 11 and 30; they stay
// in input order, so the end never breaks a tie. The titles differ, so nothing merges.
TEST(AgendaTest, SortsStablyByStart) {
  const auto agenda = collapsedAgenda({event("c", 30, 40, "c"), event("a1", 10, 20, "a1"), event("b", 20, 25, "b"),
                                       event("a2", 10, 11, "a2"), event("a0", 10, 30, "a0")});
  EXPECT_EQ(uidsOf(agenda), (std::vector<std::string>{"a1", "a2", "a0", "b", "c"}));
}

// Each case puts event "1" at 100–200 s and event "2" at the case's start and end. The two merge
// exactly when their keys match: the normalised title, plus start and end rounded to whole
// milliseconds.
TEST(AgendaTest, DuplicatesByNormalisedTitleAndMilliseconds) {
  struct Case {
    const char* name;
    std::optional<std::string> first, second;
    double secondStart, secondEnd;
    bool merged;
  };
  // 100.0004 s rounds to the same millisecond as 100 s, but 100.001 s is one millisecond later. No
  // title and an empty title share a key, while "Untitled" is a title of its own even though the
  // record writes it for a missing one.
  const Case cases[] = {
      {"letter case", "Stand-up", "STAND-UP", 100, 200, true},
      {"ends trimmed, newlines too", "Stand-up", " \n\tStand-up\u00a0\u2028", 100, 200, true},
      {"inner white space collapsed", "Team stand-up", "Team \t\n stand-up", 100, 200, true},
      {"composed and decomposed accent", "Caf\u00e9", "Cafe\u0301", 100, 200, true},
      {"accent case and composition", "\u00c9t\u00e9", "e\u0301te\u0301", 100, 200, true},
      {"same instant to the millisecond", "A", "A", 100.0004, 200.0004, true},
      {"different title", "Stand-up", "Standup", 100, 200, false},
      {"start one millisecond later", "A", "A", 100.001, 200, false},
      {"end one millisecond later", "A", "A", 100, 200.001, false},
      {"no title and an empty one", std::nullopt, "", 100, 200, true},
      {"no title and white space", std::nullopt, " \n ", 100, 200, true},
      {"no title and Untitled", std::nullopt, "Untitled", 100, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto agenda =
        collapsedAgenda({event(c.first, 100, 200, "1"), event(c.second, c.secondStart, c.secondEnd, "2")});
    // A merge leaves only the survivor, so the agenda shrinks from two events to one.
    EXPECT_EQ(agenda.size(), c.merged ? 1u : 2u);
  }
}

// The survivor is the group member with the highest detail score, and a later member replaces it
// only with a strictly higher score. It keeps the slot where the group's first member sorted.
TEST(AgendaTest, MostDetailedDuplicateSurvivesAtTheFirstPosition) {
  struct Case {
    const char* name;
    std::vector<CalendarEvent> events;
    std::vector<std::string> expected;
  };
  // Every plain event is "Review" lasting 60 s from the same default start, so all of them share
  // one key.
  const auto plain = [](const char* uid, double start = 100) { return event("Review", start, start + 60, uid); };
  // After the stable sort, "second" (start 100) comes before "other" (start 120). Its location
  // (score 2) beats the bare "first", and it takes first's place.
  const Case cases[] = {
      {"later one has a location",
       {plain("first"), event("Other", 120, 130, "other"), withDetails(plain("second"), "Room 1", {})},
       {"second", "other"}},
      {"equal scores keep the first",
       {withDetails(plain("first"), {}, "n"), withDetails(plain("second"), {}, "m")},
       {"first"}},
      {"scores 1, 2, 2: the second",
       {withDetails(plain("a"), {}, "n"), withDetails(plain("b"), "L", {}), withDetails(plain("c"), "L", {})},
       {"b"}},
      {"location and notes beat location",
       {withDetails(plain("a"), "L", {}), withDetails(plain("b"), "L", "n")},
       {"b"}},
      {"an empty location does not count", {plain("a"), withDetails(plain("b"), "", "")}, {"a"}},
      {"spaces count as a location", {withDetails(plain("a"), {}, "n"), withDetails(plain("b"), "   ", {})}, {"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(uidsOf(collapsedAgenda(c.events)), c.expected);
  }
}

// A property check against a direct reference implementation. 3000 random events must collapse to
// the same uids, in the same order, as byTheRule.
TEST(AgendaTest, LongAgendasCollapseAsOneGroupAtATimeByKeyWould) {
  // The agenda as the rule reads: a stable sort by start, then the first member of each group
  // of equal keys replaced by each later member with a higher score. Many events share titles
  // (in several spellings), starts and ends, in no order.
  const auto byTheRule = [](std::vector<CalendarEvent> events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const CalendarEvent& a, const CalendarEvent& b) { return a.startDate < b.startDate; });
    std::vector<CalendarEvent> agenda;
    // Maps each key to the agenda index of that group's current survivor.
    std::map<std::string, std::size_t> groups;
    for (CalendarEvent& e : events) {
      // try_emplace inserts only for a new key. The index stored is agenda.size(), the slot the
      // push below fills.
      const auto [group, added] = groups.try_emplace(dedupKey(e), agenda.size());
      if (added) {
        agenda.push_back(std::move(e));
      } else if (detailScore(agenda[group->second]) < detailScore(e)) {
        agenda[group->second] = std::move(e);
      }
    }
    return agenda;
  };
  // Several spellings normalise to one key, such as the stand-up forms, "Review"/"review\n" and
  // the two accent forms. A missing title and "" also collide, so groups get large.
  const std::optional<std::string> titles[] = {"Stand-up",   " stand-up ", "STAND-UP",  "Review",    "review\n",
                                               std::nullopt, "",           "Caf\u00e9", "Cafe\u0301"};
  // A fixed seed makes the 3000 events the same on every run.
  std::mt19937 random(5);
  const auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  std::vector<CalendarEvent> events;
  for (int i = 0; i < 3000; ++i) {
    // One start in four is shifted by 0.0004 s. That stays in the same millisecond, so those
    // events still share a key with unshifted ones.
    const double start = 1000.0 * pick(40) + (pick(4) == 0 ? 0.0004 : 0.0);  // the same millisecond, apart
    // Each end lies 0, 600 or 1200 s after the start. The uid is the index, so the comparison
    // shows which member survived each group.
    CalendarEvent e = event(titles[pick(9)], start, start + 600.0 * pick(3), std::to_string(i));
    // Location and notes are each present in about one event in three, which spreads the scores
    // over 0 to 3.
    events.push_back(withDetails(e, pick(3) == 0 ? std::optional<std::string>("Room") : std::nullopt,
                                 pick(3) == 0 ? std::optional<std::string>("Notes") : std::nullopt));
  }
  EXPECT_EQ(uidsOf(collapsedAgenda(events)), uidsOf(byTheRule(events)));
}

TEST(AgendaTest, DetailScores) {
  // The scores show the weights: a location counts 2 and notes count 1. An empty text counts
  // nothing, but white space counts.
  EXPECT_EQ(detailScore(withDetails(event("t", 0, 0), {}, {})), 0);
  EXPECT_EQ(detailScore(withDetails(event("t", 0, 0), "", "")), 0);
  EXPECT_EQ(detailScore(withDetails(event("t", 0, 0), {}, " ")), 1);
  EXPECT_EQ(detailScore(withDetails(event("t", 0, 0), " ", {})), 2);
  EXPECT_EQ(detailScore(withDetails(event("t", 0, 0), "L", "N")), 3);
}

TEST(AgendaTest, KeyIsNormalisedTitleAndMilliseconds) {
  // The key is the lower-cased, trimmed, space-collapsed title, "|", then start and end in
  // milliseconds. −0.0005 s becomes −1 (halves round away from zero), and 1e9 s becomes
  // 1000000000000.
  EXPECT_EQ(dedupKey(event("  Caf\u00c9   Time\n", -0.0005, 1e9)), "caf\u00e9 time|-1|1000000000000");
  // A missing title gives an empty title part. 0.0004 s rounds to 0 ms and 0.0005 s to 1 ms.
  EXPECT_EQ(dedupKey(event(std::nullopt, 0.0004, 0.0005)), "|0|1");
}

TEST(AgendaTest, RecordFields) {
  // The record keeps the title exactly as given, spaces included. −86400.0005 s is written as
  // −86400001 ms and 0.0005 s as 1 ms.
  CalendarEvent full = withDetails(event("  Exact Title ", -86400.0005, 0.0005, "uid-1"), "   ", "Notes");
  full.isAllDay = true;
  // The all-day flag is set here to show it in the record; "allDay" is written as true.
  EXPECT_EQ(recordOf(full), R"({"uid":"uid-1","title":"  Exact Title ","start":-86400001,"end":1,"allDay":true,)"
                            R"("calendar":"Work","location":"   ","description":"Notes"})");

  // Without an event identifier, the uid falls back to the item identifier "item-u". A missing
  // title becomes "Untitled" and a missing calendar becomes "". Empty location and notes leave
  // their keys out.
  CalendarEvent bare = event(std::nullopt, 1.5, 2.25);
  bare.eventIdentifier.reset();
  bare.calendarTitle.reset();
  bare.location = "";
  bare.notes = "";
  EXPECT_EQ(recordOf(bare),
            R"({"uid":"item-u","title":"Untitled","start":1500,"end":2250,"allDay":false,"calendar":""})");

  CalendarEvent emptyIds = event("", 0, 0);
  // An empty event identifier is written as it is rather than replaced by the item identifier. An
  // empty title also stays "" and does not become "Untitled".
  emptyIds.eventIdentifier = "";
  EXPECT_EQ(recordOf(emptyIds), R"({"uid":"","title":"","start":0,"end":0,"allDay":false,"calendar":"Work"})");

  CalendarEvent escaped =
      withDetails(event("a \"quoted\"\ttitle\x01", 0, 0, "back\\slash"), "caf\u00e9", "line\nbreak");
  EXPECT_EQ(recordOf(escaped), R"({"uid":"back\\slash","title":"a \"quoted\"\ttitle\u0001","start":0,"end":0,)"
                               R"("allDay":false,"calendar":"Work","location":"café","description":"line\nbreak"})");
}

TEST(AgendaTest, AnEventWithATextThatIsNotUTF8HasNoRecord) {
  // In each text of the record: the whole record is refused, and what was written stays.
  const std::string broken = "caf\xe9";
  CalendarEvent inUid = event("t", 0, 0, broken);
  CalendarEvent inTitle = event(broken, 0, 0);
  CalendarEvent inCalendar = event("t", 0, 0);
  inCalendar.calendarTitle = broken;
  const CalendarEvent inLocation = withDetails(event("t", 0, 0), broken, {});
  const CalendarEvent inNotes = withDetails(event("t", 0, 0), {}, broken);
  // Each event carries the non-UTF-8 text in exactly one of the five written texts, so each
  // field's check is exercised on its own.
  for (const CalendarEvent& e : {inUid, inTitle, inCalendar, inLocation, inNotes}) {
    // out starts with "[" to show that eventRecord appends, and that a refusal leaves earlier text
    // untouched.
    std::string out = "[";
    EXPECT_FALSE(eventRecord(e, out));
    EXPECT_EQ(out, "[");
  }
}

// The description is cut to 400 characters. An emoji with a modifier, a joined emoji sequence, a
// letter with combining marks and CRLF each count as one, and a cut never falls inside one.
TEST(AgendaTest, DescriptionKeepsFourHundredCharacters) {
  const std::string thumb = "\U0001F44D\U0001F3FD";  // one character of two code points
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  const std::string accented = "e\u0301\u0323";
  struct Case {
    const char* name;
    std::string notes;
    std::string expected;
  };
  // 399 letters plus the thumb make exactly 400 and stay whole. With 400 letters, the thumb would
  // be the 401st and is dropped entirely.
  const Case cases[] = {
      {"400 kept whole", std::string(399, 'a') + thumb, std::string(399, 'a') + thumb},
      {"401 cut after a modified emoji", std::string(399, 'a') + thumb + "b", std::string(399, 'a') + thumb},
      {"a modified emoji is never split", std::string(400, 'a') + thumb, std::string(400, 'a')},
      {"joined emoji count once", std::string(398, 'a') + family + family + "z",
       std::string(398, 'a') + family + family},
      {"combining marks count once", std::string(399, 'a') + accented + accented, std::string(399, 'a') + accented},
      {"CRLF is one character", std::string(399, 'a') + "\r\nb", std::string(399, 'a') + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The description is read back by parsing the record, so the check compares the decoded text,
    // not its escaped form.
    EXPECT_EQ(Payload::parse(recordOf(withDetails(event("t", 0, 0), {}, c.notes)))["description"], c.expected);
  }
}

// Each test here changes the process's default time zone. The fixture restores the one in force
// when it was built, so later tests are not affected.
class WindowTest : public ::testing::Test {
 protected:
  void TearDown() override { setDefaultTimeZone(saved_); }
  // ASSERT_TRUE returns only from this helper. A zone that cannot be set is reported, and the case
  // still runs.
  static void useZone(const char* id) { ASSERT_TRUE(setDefaultTimeZone(id)) << id; }

 private:
  // This member is initialised when the fixture is constructed, before any test body calls
  // useZone.
  std::string saved_ = defaultTimeZoneIdentifier();
};

// Hours count back from now in absolute seconds: start = now − hours·3600. Days count forward in
// local calendar days, so the end keeps the local clock time and moves 23 or 25 hours when the
// clocks change.
TEST_F(WindowTest, HoursAreAbsoluteAndDaysAreCalendarDays) {
  struct Case {
    const char* zone;
    double now;  // noon the day before a change of clocks
    int64_t days, hours;
    double start, end;
  };
  const Case cases[] = {
      {"Europe/Berlin", 1774695600, 1, 24, 1774695600 - 86400, 1774695600 + 23 * 3600},
      {"Europe/Berlin", 1774695600 + 86400 - 3600, 0, 24, 1774695600 - 3600, 1774695600 + 23 * 3600},
      {"Europe/Berlin", 1792836000, 1, 12, 1792836000 - 12 * 3600, 1792836000 + 25 * 3600},
      {"America/New_York", 1772902800, 2, 0, 1772902800, 1772902800 + 47 * 3600},
      {"America/New_York", 1793462400, 1, -5, 1793462400 + 5 * 3600, 1793462400 + 25 * 3600},
      {"America/New_York", 1793462400, -2, 1, 1793462400 - 3600, 1793462400 - 2 * 86400},
      {"UTC", 1000, 21, 12, 1000 - 12 * 3600, 1000 + 21 * 86400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.days) + "/" + std::to_string(c.hours));
    useZone(c.zone);
    const AgendaWindow window = agendaWindow(c.now, c.days, c.hours);
    EXPECT_EQ(window.start, c.start);
    EXPECT_EQ(window.end, c.end);
  }
}

// Days or hours far past any calendar range must still give a window that contains what a
// reasonable amount would.
TEST_F(WindowTest, FarAmountsGiveWindowsThatHoldWhatTheAskedOnesHold) {
  useZone("Europe/Berlin");
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr double kYear = 365.25 * 86400;
  constexpr double kFourYears = 4 * kYear;
  // The fraction in now makes the last check of the test depend on exact arithmetic.
  const double now = 1774695600.25;
  struct Case {
    int64_t days, hours;
    // Measured within four years of the window's start, so a window that starts millennia early
    // does not count as holding tomorrow.
    bool holdsTomorrow;  // the window holds now + 1 day within its first four years
    bool empty;          // the window ends before it starts
  };
  const Case cases[] = {
      {kMax, 12, true, false},    {3'000'000'000, 12, true, false}, {1'000'000'000, 0, true, false},
      {kMax, kMax, false, false},  // starts before any calendar's dates
      {kMax, kMin, false, false},  // starts after them
      {kMin, 12, false, true},    {kMin, kMin, false, true},        {-3'000'000'000, -900'000'000'000, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.days) + " " + std::to_string(c.hours));
    const AgendaWindow window = agendaWindow(now, c.days, c.hours);
    // Clips the end to four years after the start. With that clip, kMax hours (start pushed far
    // into the past) gives holdsTomorrow false even though the window's end is far off.
    const double cutEnd = std::min(window.end, window.start + kFourYears);
    EXPECT_EQ(window.start <= now + 86400 && now + 86400 < cutEnd, c.holdsTomorrow);
    // Only negative days far enough back make the end fall before the start.
    EXPECT_EQ(window.end < window.start, c.empty);
    if (c.hours == kMax) {
      EXPECT_LT(window.start, now - 9000 * kYear);
    }
    if (c.hours == kMin) {
      EXPECT_GT(window.start, now + 9000 * kYear);
    }
  }
  // Within reach, an amount beyond 32 bits still moves the bound exactly.
  EXPECT_EQ(agendaWindow(now, 0, int64_t{30'000'000}).start, now - 30'000'000.0 * 3600);
}

// Each test gets new FakeServices. fake points into it and stays valid until the fixture is torn
// down.
class FetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes = std::make_unique<FakeServices>();
    fake = &fakes->store;
  }
  /// The records of a listing that the gate and the store let through.
  EventRecords listedRecords(int64_t daysAhead, int64_t lookbackHours) {
    // When fetchEvents stops with an access outcome, the failure is recorded and empty records
    // come back, so the calling test continues.
    auto listed = fetchEvents(fakes->services, daysAhead, lookbackHours);
    EXPECT_TRUE(std::holds_alternative<EventRecords>(listed));
    if (auto* found = std::get_if<EventRecords>(&listed)) return std::move(*found);
    return {};
  }

  std::unique_ptr<FakeServices> fakes;
  FakeCalendarStore* fake = nullptr;
};

// A denied gate returns outcome::Denied with status "denied" and never queries the store.
TEST_F(FetchTest, RefusedGateLeavesTheStoreAlone) {
  fake->status = CalendarAuthorization::denied;
  fake->storedEvents = {event("A", 1, 2)};
  const auto listed = fetchEvents(fakes->services, 21, 12);
  const auto* stopped = std::get_if<AccessOutcome>(&listed);
  ASSERT_NE(stopped, nullptr);
  ASSERT_TRUE(std::holds_alternative<outcome::Denied>(*stopped));
  EXPECT_EQ(std::get<outcome::Denied>(*stopped).status, "denied");
  EXPECT_EQ(fake->eventQueries, 0);
}

// With access granted, the store is queried once. Its error message becomes the outcome::Error
// message unchanged.
TEST_F(FetchTest, AStoreErrorIsTheListingsOutcome) {
  fake->status = CalendarAuthorization::fullAccess;
  fake->storedEvents = {event("A", 1, 2)};
  fake->readError = StoreError{"The calendar service is not available."};
  const auto listed = fetchEvents(fakes->services, 21, 12);
  const auto* stopped = std::get_if<AccessOutcome>(&listed);
  ASSERT_NE(stopped, nullptr);
  ASSERT_TRUE(std::holds_alternative<outcome::Error>(*stopped));
  EXPECT_EQ(std::get<outcome::Error>(*stopped).message, "The calendar service is not available.");
  EXPECT_EQ(fake->eventQueries, 1);
}

// Wall-clock seconds since the epoch, with a fraction, as the tests compare against the window.
double secondsNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST_F(FetchTest, AsksForTheWindowAroundOneReadingOfTheClock) {
  fake->status = CalendarAuthorization::fullAccess;
  const double before = secondsNow();
  // Zero days and zero hours shrink the window to a single instant, now. Equal bounds show that
  // both came from one reading of the clock.
  listedRecords(0, 0);
  const double after = secondsNow();
  EXPECT_EQ(fake->eventQueries, 1);
  ASSERT_TRUE(fake->lastWindow);
  EXPECT_GE(fake->lastWindow->first, before);
  EXPECT_LE(fake->lastWindow->first, after);
  EXPECT_EQ(fake->lastWindow->first, fake->lastWindow->second);
}

TEST_F(FetchTest, ListsTheStoresEventsForTheWindowAroundNow) {
  fake->status = CalendarAuthorization::fullAccess;
  const double now = secondsNow();
  // "team " and "Team" share a key and times. "Team" survives on its location (score 2 against 0).
  // The event from a week ago lies outside the one-hour lookback and is not listed.
  fake->storedEvents = {event("Later", now + 200, now + 300, "later"),
                        withDetails(event("team ", now + 100, now + 150, "copy"), {}, {}),
                        withDetails(event("Team", now + 100, now + 150, "team"), "Room", {}),
                        event("Last week", now - 7 * 86400, now - 7 * 86400 + 60, "past")};
  const EventRecords records = listedRecords(1, 1);
  const double after = secondsNow();
  EXPECT_EQ(records.count, 2u);
  EXPECT_TRUE(records.encodable);
  // records.json is the records joined by commas, without brackets, in start order.
  EXPECT_EQ(records.json, recordOf(withDetails(event("Team", now + 100, now + 150, "team"), "Room", {})) + "," +
                              recordOf(event("Later", now + 200, now + 300, "later")));

  // listingLine wraps the records in ok, source, updatedAt, eventCount and the bracketed events.
  const auto line = listingLine(records);
  ASSERT_TRUE(line);
  const Payload payload = Payload::parse(*line);
  // updatedAt is read from the line itself, because it comes from the clock at writing time.
  EXPECT_EQ(*line, R"({"ok":true,"source":"eventkit","updatedAt":)" + payload["updatedAt"].dump() +
                       R"(,"eventCount":2,"events":[)" + records.json + "]}");
  // updatedAt is in milliseconds and comes no earlier than the listing's end, so it is taken after
  // the events were fetched.
  EXPECT_GE(payload["updatedAt"].get<int64_t>(), static_cast<int64_t>(after * 1000));
}

// The store is made before the request, as main makes it, and keeps the view it took then (as
// EventKit's does); the first listing after "Allow" still holds the calendars' events.
TEST_F(FetchTest, TheFirstListingAfterAGrantHoldsTheEvents) {
  const double now = secondsNow();
  fake->storedEvents = {event("Planning", now + 100, now + 200, "planning")};
  // The fake answers the access request with a grant after 20 ms and then reports full access. The
  // store was made before that answer.
  fake->answer =
      FakeCalendarStore::Answer{true, std::nullopt, std::chrono::milliseconds(20), CalendarAuthorization::fullAccess};
  const EventRecords records = listedRecords(1, 1);
  // The gate asks exactly once, and the listing that follows still sees the event stored
  // beforehand.
  EXPECT_EQ(fake->accessRequests, 1);
  EXPECT_EQ(records.count, 1u);
}

TEST_F(FetchTest, LongAgendasAreWrittenAsOneRecordAfterAnother) {
  fake->status = CalendarAuthorization::fullAccess;
  const double now = secondsNow();
  // Long enough to be written in two halves; a text that cannot be written in either half, or in
  // none, decides whether there is a listing.
  for (const std::optional<std::size_t> unwritable :
       {std::optional<std::size_t>(), std::optional<std::size_t>(10), std::optional<std::size_t>(4999)}) {
    SCOPED_TRACE(unwritable ? std::to_string(*unwritable) : "none");
    fake->storedEvents.clear();
    std::string expected;
    for (std::size_t i = 0; i < 5000; ++i) {
      // Starts rise with i, and all end inside the one-day window. Every third index lacks the
      // quoted location, and every fifth gets 500 characters of notes, which the description cuts
      // to 400.
      CalendarEvent e = withDetails(
          event("Event " + std::to_string(i), now + static_cast<double>(i), now + 5000, "uid-" + std::to_string(i)),
          i % 3 ? std::optional<std::string>("Room \"" + std::to_string(i) + "\"") : std::nullopt,
          i % 5 ? std::nullopt : std::optional<std::string>(std::string(500, 'n')));
      // Comparing the optional with i is true only when it holds a value equal to i. The "none"
      // pass leaves every title writable.
      if (unwritable == i) e.title = "caf\xe9";
      // The unwritable event adds "unwritable" to expected, but expected is compared only in the
      // pass without one.
      expected += (i > 0 ? "," : "") + recordOf(e);
      fake->storedEvents.push_back(std::move(e));
    }
    // Stored in reverse, so the listing's order must come from its own sort by start.
    std::reverse(fake->storedEvents.begin(), fake->storedEvents.end());
    const EventRecords records = listedRecords(1, 1);
    // The count holds all 5000 events even when the records cannot be written.
    EXPECT_EQ(records.count, 5000u);
    EXPECT_EQ(records.encodable, !unwritable);
    if (!unwritable) {
      EXPECT_EQ(records.json, expected);
    }
  }
}

TEST_F(FetchTest, AnAgendaWithAnUnwritableTextHasNoListingLine) {
  fake->status = CalendarAuthorization::fullAccess;
  const double now = secondsNow();
  fake->storedEvents = {event("fine", now + 100, now + 150, "a"), event("caf\xe9", now + 200, now + 250, "b")};
  const EventRecords records = listedRecords(1, 1);
  EXPECT_FALSE(records.encodable);
  // An unwritable agenda gives no listing line at all. lineEnding turns that absence into
  // kJsonEncodeLine with exit status 2.
  EXPECT_EQ(listingLine(records), std::nullopt);
  EXPECT_EQ(lineEnding(listingLine(records)).line, kJsonEncodeLine);
  EXPECT_EQ(lineEnding(listingLine(records)).status, 2);
}

}  // namespace
}  // namespace orvane::calendar_helper
