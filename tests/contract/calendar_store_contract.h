#pragma once

// The promises of CalendarStore, checked against every implementation. Each implementation has a
// traits type that builds the store on fresh fixtures and stands in for the user:
//
//   struct SomeStoreTraits {
//     // Whether a request made after the user has decided completes without a prompt.
//     static constexpr bool kAnswersDecidedRequestsAtOnce = true;
//     SomeStoreTraits();                          // fresh fixtures: no events, nothing decided
//     std::unique_ptr<CalendarStore> makeStore(); // called once per traits object
//     std::string defaultCalendarTitle() const;   // the title of the calendar for new events
//     void recordDecision(int rawState);          // a decision taken before the test
//     void answerPrompts(PromptAnswer answer);    // what the user does when asked
//     int promptsShown() const;
//   };
//
// A platform runs the suite over its implementations with
//   INSTANTIATE_TYPED_TEST_SUITE_P(Platform, CalendarStoreContract, testing::Types<...>);

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/calendar_store.h"
#include "tests/contract/prompt_answer.h"
#include "tests/contract/runnable.h"

namespace orvane::test_support {

namespace calendar_contract {

using namespace std::chrono_literals;
namespace auth = CalendarAuthorization;

constexpr double kT0 = 1935824400;  // 2031-05-06 09:00 UTC
constexpr double kHour = 3600;
constexpr double kDay = 86400;

// What the access completion reported, written on whichever thread the store calls it.
struct AccessAnswers {
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;
  bool granted = false;
  std::optional<StoreError> error;
  std::thread::id thread;

  // Waits without running the main loop, so a completion that needs the loop never arrives.
  bool waitForFirst(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [this] { return calls > 0; });
  }
  int callsAfter(std::chrono::milliseconds settle) {
    std::this_thread::sleep_for(settle);
    std::lock_guard lock(mutex);
    return calls;
  }
};

inline std::shared_ptr<AccessAnswers> requestAccess(CalendarStore& store) {
  auto answers = std::make_shared<AccessAnswers>();
  store.requestFullAccess([answers](bool granted, std::optional<StoreError> error) {
    std::lock_guard lock(answers->mutex);
    ++answers->calls;
    answers->granted = granted;
    answers->error = std::move(error);
    answers->thread = std::this_thread::get_id();
    answers->changed.notify_all();
  });
  return answers;
}

inline std::string identifierOf(const CalendarEvent& event) {
  return event.eventIdentifier.value_or(event.calendarItemIdentifier);
}

// The store's events in [start, end); a failure of the test when the store answers an error.
inline std::vector<CalendarEvent> eventsIn(CalendarStore& store, double start, double end) {
  auto events = store.events(start, end);
  if (const auto* error = std::get_if<StoreError>(&events)) {
    ADD_FAILURE() << "the store could not list: " << error->message;
    return {};
  }
  return std::get<std::vector<CalendarEvent>>(std::move(events));
}

// The store's default calendar for new events; a failure of the test when the store answers an
// error.
inline std::optional<Calendar> defaultCalendar(CalendarStore& store) {
  auto calendar = store.defaultCalendarForNewEvents();
  if (const auto* error = std::get_if<StoreError>(&calendar)) {
    ADD_FAILURE() << "the store could not name its default calendar: " << error->message;
    return std::nullopt;
  }
  return std::get<std::optional<Calendar>>(std::move(calendar));
}

// Saves a new event in the store's default calendar; the event as read back.
inline CalendarEvent save(CalendarStore& store, const std::string& title, double start, double end, bool allDay = false,
                          std::optional<std::string> location = std::nullopt,
                          std::optional<std::string> notes = std::nullopt) {
  const std::optional<Calendar> calendar = defaultCalendar(store);
  if (!calendar) {
    ADD_FAILURE() << "no default calendar";
    return {};
  }
  auto saved = store.saveEvent(NewEvent{*calendar, title, start, end, allDay, location, notes});
  if (const auto* error = std::get_if<StoreError>(&saved)) {
    ADD_FAILURE() << title << ": " << error->message;
    return {};
  }
  return std::get<CalendarEvent>(std::move(saved));
}

}  // namespace calendar_contract

template <typename Traits>
class CalendarStoreContract : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto reason = reasonNotToRun<Traits>()) GTEST_SKIP() << *reason;
  }
};

TYPED_TEST_SUITE_P(CalendarStoreContract);

TYPED_TEST_P(CalendarStoreContract, AnAnsweredRequestCompletesOnceOnAThreadOfTheStoresOwn) {
  using namespace calendar_contract;
  struct Case {
    const char* name;
    int before;
    PromptAnswer answer;
    bool granted;
    int after;
  };
  const Case cases[] = {
      {"allowed", auth::notDetermined, PromptAnswer::allow, true, auth::fullAccess},
      {"refused", auth::notDetermined, PromptAnswer::refuse, false, auth::denied},
      {"write-only, then allowed", auth::writeOnly, PromptAnswer::allow, true, auth::fullAccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypeParam traits;
    const std::unique_ptr<CalendarStore> store = traits.makeStore();
    if (c.before != auth::notDetermined) traits.recordDecision(c.before);
    traits.answerPrompts(c.answer);
    const auto answers = requestAccess(*store);
    ASSERT_TRUE(answers->waitForFirst(10s)) << "no completion while the main thread waits outside the loop";
    EXPECT_EQ(answers->callsAfter(300ms), 1);
    {
      std::lock_guard lock(answers->mutex);
      EXPECT_EQ(answers->granted, c.granted);
      EXPECT_FALSE(answers->error.has_value());
      EXPECT_NE(answers->thread, std::this_thread::get_id());
    }
    EXPECT_EQ(store->authorizationStatus(), c.after);
    EXPECT_EQ(traits.promptsShown(), 1);
  }
}

// The completion may never come when the user gives no answer; if it does, it grants nothing.
TYPED_TEST_P(CalendarStoreContract, ADismissedPromptDecidesNothing) {
  using namespace calendar_contract;
  TypeParam traits;
  const std::unique_ptr<CalendarStore> store = traits.makeStore();
  traits.answerPrompts(PromptAnswer::dismiss);
  const auto answers = requestAccess(*store);
  answers->waitForFirst(5s);
  EXPECT_LE(answers->callsAfter(300ms), 1);
  {
    std::lock_guard lock(answers->mutex);
    EXPECT_FALSE(answers->granted);
  }
  EXPECT_EQ(store->authorizationStatus(), auth::notDetermined);
}

TYPED_TEST_P(CalendarStoreContract, ARequestAfterTheUserDecidedCompletesWithoutAPrompt) {
  using namespace calendar_contract;
  if (!TypeParam::kAnswersDecidedRequestsAtOnce) GTEST_SKIP() << "this store prompts again once decided";
  struct Case {
    int decided;
    bool granted;
  };
  for (const Case c : {Case{auth::fullAccess, true}, Case{auth::denied, false}, Case{auth::restricted, false}}) {
    SCOPED_TRACE(c.decided);
    TypeParam traits;
    const std::unique_ptr<CalendarStore> store = traits.makeStore();
    traits.recordDecision(c.decided);
    // A prompt shown anyway would turn the answer around.
    traits.answerPrompts(c.granted ? PromptAnswer::refuse : PromptAnswer::allow);
    const auto answers = requestAccess(*store);
    ASSERT_TRUE(answers->waitForFirst(10s));
    EXPECT_EQ(answers->callsAfter(100ms), 1);
    {
      std::lock_guard lock(answers->mutex);
      EXPECT_EQ(answers->granted, c.granted);
      EXPECT_NE(answers->thread, std::this_thread::get_id());
    }
    EXPECT_EQ(traits.promptsShown(), 0);
    EXPECT_EQ(store->authorizationStatus(), c.decided);
  }
}

// A program makes its store before it asks (main makes it at start). Once the user allows access
// and the store is told (accessGranted, on the main thread), it serves what the grant allows: the
// default calendar, and the events saved in it. The wait leaves a person time to answer.
TYPED_TEST_P(CalendarStoreContract, TheStoreServesWhatAGrantAllowsOnceToldOfIt) {
  using namespace calendar_contract;
  TypeParam traits;
  const std::unique_ptr<CalendarStore> store = traits.makeStore();
  traits.answerPrompts(PromptAnswer::allow);
  const auto answers = requestAccess(*store);
  ASSERT_TRUE(answers->waitForFirst(90s));
  {
    std::lock_guard lock(answers->mutex);
    ASSERT_TRUE(answers->granted);
  }
  ASSERT_EQ(store->authorizationStatus(), auth::fullAccess);
  store->accessGranted();
  const std::optional<Calendar> calendar = defaultCalendar(*store);
  ASSERT_TRUE(calendar.has_value());
  EXPECT_EQ(calendar->title, traits.defaultCalendarTitle());
  const std::string saved = identifierOf(save(*store, "After the grant", kT0, kT0 + kHour));
  const std::vector<CalendarEvent> events = eventsIn(*store, kT0, kT0 + kHour);
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [&](const CalendarEvent& event) { return identifierOf(event) == saved; }),
            1);
}

TYPED_TEST_P(CalendarStoreContract, EventsAreThoseThatLieInTheHalfOpenWindow) {
  using namespace calendar_contract;
  const double start = kT0, end = kT0 + 3 * kHour;
  struct Case {
    const char* title;
    double start, end;
    bool listed;
  };
  const Case cases[] = {
      {"ends at the start", start - kHour, start, false},
      {"ends a second into the window", start - kHour, start + 1, true},
      {"starts at the start", start, start + kHour, true},
      {"inside", start + kHour, start + 2 * kHour, true},
      {"covers the window", start - kDay, end + kDay, true},
      {"starts a second before the end", end - 1, end + kHour, true},
      {"starts at the end", end, end + kHour, false},
      {"an instant at the start", start, start, true},
      {"an instant at the end", end, end, false},
  };
  TypeParam traits;
  const std::unique_ptr<CalendarStore> store = traits.makeStore();
  traits.recordDecision(auth::fullAccess);
  std::map<std::string, std::string> identifiers;
  std::multiset<std::string> expected;
  for (const Case& c : cases) {
    identifiers[c.title] = identifierOf(save(*store, c.title, c.start, c.end));
    if (c.listed) expected.insert(c.title);
  }
  std::multiset<std::string> listed;
  for (const CalendarEvent& event : eventsIn(*store, start, end)) {
    const std::string title = event.title.value_or("");
    SCOPED_TRACE(title);
    listed.insert(title);
    EXPECT_EQ(identifierOf(event), identifiers[title]);
    EXPECT_EQ(event.calendarTitle, traits.defaultCalendarTitle());
  }
  EXPECT_EQ(listed, expected);
  EXPECT_TRUE(eventsIn(*store, end + 2 * kDay, end + 3 * kDay).empty());
}

TYPED_TEST_P(CalendarStoreContract, ASavedEventReadsBackAsGivenAndIsListed) {
  using namespace calendar_contract;
  using Text = std::optional<std::string>;
  struct Case {
    const char* title;
    double start, end;
    bool allDay;
    Text location, notes;
  };
  const Case cases[] = {
      {"Review \u2014 Z\u00fcrich \u2615", kT0, kT0 + 1.5 * kHour, false, "Room 4, 2nd floor",
       "Bring the figures;\nand the plan, \"as is\"."},
      {"Standup", kT0 + kDay, kT0 + kDay + 900, false, std::nullopt, std::nullopt},
      {"Holiday", kT0 + 2 * kDay, kT0 + 2 * kDay + kHour, true, std::nullopt, "all day"},
  };
  TypeParam traits;
  const std::unique_ptr<CalendarStore> store = traits.makeStore();
  traits.recordDecision(auth::fullAccess);
  const std::optional<Calendar> calendar = defaultCalendar(*store);
  ASSERT_TRUE(calendar.has_value());
  EXPECT_EQ(calendar->title, traits.defaultCalendarTitle());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const CalendarEvent back = save(*store, c.title, c.start, c.end, c.allDay, c.location, c.notes);
    EXPECT_FALSE(identifierOf(back).empty());
    EXPECT_EQ(back.title, c.title);
    EXPECT_EQ(back.isAllDay, c.allDay);
    EXPECT_EQ(back.calendarTitle, calendar->title);
    EXPECT_EQ(back.location, c.location);
    EXPECT_EQ(back.notes, c.notes);
    if (c.allDay) {
      // Whole days in the user's time zone, which hold the given start.
      EXPECT_LE(back.startDate, c.start);
      EXPECT_GT(back.endDate, c.start);
    } else {
      EXPECT_EQ(back.startDate, c.start);
      EXPECT_EQ(back.endDate, c.end);
    }

    // Committed: a query over its span lists it once, as it was read back.
    std::vector<CalendarEvent> found = eventsIn(*store, back.startDate, back.endDate);
    std::erase_if(found, [&](const CalendarEvent& event) { return identifierOf(event) != identifierOf(back); });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].title, back.title);
    EXPECT_EQ(found[0].startDate, back.startDate);
    EXPECT_EQ(found[0].endDate, back.endDate);
    EXPECT_EQ(found[0].isAllDay, back.isAllDay);
    EXPECT_EQ(found[0].calendarTitle, back.calendarTitle);
    EXPECT_EQ(found[0].location, back.location);
    EXPECT_EQ(found[0].notes, back.notes);
  }
}

TYPED_TEST_P(CalendarStoreContract, AnEventThatEndsBeforeItStartsIsRefusedAndNotSaved) {
  using namespace calendar_contract;
  TypeParam traits;
  const std::unique_ptr<CalendarStore> store = traits.makeStore();
  traits.recordDecision(auth::fullAccess);
  const std::optional<Calendar> calendar = defaultCalendar(*store);
  ASSERT_TRUE(calendar.has_value());
  const auto saved = store->saveEvent(NewEvent{*calendar, "Backwards", kT0 + kHour, kT0, false, {}, {}});
  ASSERT_TRUE(std::holds_alternative<StoreError>(saved));
  EXPECT_FALSE(std::get<StoreError>(saved).message.empty());
  EXPECT_TRUE(eventsIn(*store, kT0 - kDay, kT0 + kDay).empty());
}

REGISTER_TYPED_TEST_SUITE_P(CalendarStoreContract, AnAnsweredRequestCompletesOnceOnAThreadOfTheStoresOwn,
                            ADismissedPromptDecidesNothing, ARequestAfterTheUserDecidedCompletesWithoutAPrompt,
                            TheStoreServesWhatAGrantAllowsOnceToldOfIt, EventsAreThoseThatLieInTheHalfOpenWindow,
                            ASavedEventReadsBackAsGivenAndIsListed, AnEventThatEndsBeforeItStartsIsRefusedAndNotSaved);

}  // namespace orvane::test_support
