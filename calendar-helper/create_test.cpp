// Tests of event creation over a fake store: the fields saved, the payload read back, the failures.
#include "calendar-helper/create.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "calendar-helper/access.h"
#include "calendar-helper/fake_services.h"

namespace orvane::calendar_helper {
namespace {

using namespace fake;
using common::Payload;

namespace auth = CalendarAuthorization;

// Holds the services of the latest install. payloadOf reads its store, and each install replaces
// it, so a reference from an earlier install must not be used afterwards.
std::unique_ptr<FakeServices> current;

FakeCalendarStore& installFakeStore(int status, std::optional<Calendar> defaultCalendar) {
  current = std::make_unique<FakeServices>();
  current->store.status = status;
  current->store.defaultCalendar = std::move(defaultCalendar);
  return current->store;
}

const Calendar kWork{"work", "Work"};

/// The creation payload, or the payload of the outcome that stopped the creation.
Payload payloadOf(std::variant<Payload, AccessOutcome> created) {
  // A stopped creation is turned into its payload through the store of the latest install.
  if (const auto* stopped = std::get_if<AccessOutcome>(&created)) return requestPayload(current->store, *stopped);
  return std::get<Payload>(std::move(created));
}

TEST(CreateEvent, HandsTheStoreTheFieldsAsGiven) {
  using Text = std::optional<std::string>;
  struct Case {
    std::string title;
    double startMs, endMs;
    Text location, notes;
    bool allDay;
    std::string savedTitle;
    Text savedLocation, savedNotes;
  };
  // An empty title becomes "Untitled", but white space stays as given. Empty location and notes
  // become absent, while a single space or newline is kept.
  const Case cases[] = {
      {"Standup", 1714557600000, 1714559400000, "Room 4", "Bring notes", false, "Standup", "Room 4", "Bring notes"},
      {"", 0, 0, std::nullopt, std::nullopt, false, "Untitled", std::nullopt, std::nullopt},
      {"   ", 1000.25, 2000.75, "", "", true, "   ", std::nullopt, std::nullopt},
      {"a,b;c\\d\n\t\"\xF0\x9F\x98\x80", -86400000.5, 1e15, " ", "\n", false, "a,b;c\\d\n\t\"\xF0\x9F\x98\x80", " ",
       "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.savedTitle);
    FakeCalendarStore& fake = installFakeStore(auth::fullAccess, kWork);
    createEvent(current->services, c.title, c.startMs, c.endMs, c.location, c.notes, c.allDay);
    ASSERT_EQ(fake.saved.size(), 1u);
    const NewEvent& saved = fake.saved[0];
    EXPECT_EQ(saved.calendar.identifier, "work");
    EXPECT_EQ(saved.title, c.savedTitle);
    // Milliseconds become seconds by plain division, so 1000.25 ms is handed over as 1.00025 s,
    // fraction kept.
    EXPECT_EQ(saved.startDate, c.startMs / 1000);  // the fraction is kept; the store rounds
    EXPECT_EQ(saved.endDate, c.endMs / 1000);
    EXPECT_EQ(saved.allDay, c.allDay);
    EXPECT_EQ(saved.location, c.savedLocation);
    EXPECT_EQ(saved.notes, c.savedNotes);
  }
}

// readBack makes the fake return its own event, so the payload must show those fields rather than
// the given ones.
TEST(CreateEvent, PayloadComesFromTheEventAsReadBack) {
  FakeCalendarStore& fake = installFakeStore(auth::fullAccess, kWork);
  CalendarEvent stored;
  stored.eventIdentifier = "event-id";
  stored.calendarItemIdentifier = "item-id";
  stored.title = "Stored title";
  stored.startDate = 0.0625;  // 62.5 ms: halves go away from zero
  stored.endDate = -0.0625;
  stored.calendarTitle = "Stored calendar";
  fake.readBack = stored;
  // 0.0625 s is 62.5 ms and rounds to 63; −0.0625 s rounds to −63.
  EXPECT_EQ(payloadOf(createEvent(current->services, "Given", 5000, 6000, std::nullopt, std::nullopt, false)),
            (Payload{{"ok", true},
                     {"uid", "event-id"},
                     {"title", "Stored title"},
                     {"start", 63},
                     {"end", -63},
                     {"calendar", "Stored calendar"}}));

  // Without an event identifier, title or calendar.
  stored.eventIdentifier.reset();
  // Without these fields, the payload falls back to the item identifier for uid and to empty title
  // and calendar.
  stored.title.reset();
  stored.calendarTitle.reset();
  fake.readBack = stored;
  EXPECT_EQ(payloadOf(createEvent(current->services, "Given", 5000, 6000, std::nullopt, std::nullopt, false)),
            (Payload{{"ok", true}, {"uid", "item-id"}, {"title", ""}, {"start", 63}, {"end", -63}, {"calendar", ""}}));
}

// Each failure is an outcome whose payload says why, and saves nothing.
TEST(CreateEvent, FailuresSaveNothing) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string badStart =
      "Invalid start: it must be a finite number of milliseconds since 1970-01-01 that fits a "
      "64-bit integer.";
  // badEnd is badStart with "Invalid start" replaced by "Invalid end".
  const std::string badEnd = "Invalid end" + badStart.substr(std::string("Invalid start").size());
  struct Case {
    const char* name;
    int status;
    std::optional<Calendar> calendar;
    double startMs, endMs;
    std::optional<StoreError> saveError;
    std::string message;
    std::optional<StoreError> readError = std::nullopt;
  };
  // 2^63 ms is refused because the upper bound is exclusive. −9.3e18 lies below −2^63. "store
  // refuses" passes the checks (start 2, end 1) and fails only at the save.
  const Case cases[] = {
      {"access denied", auth::denied, kWork, 0, 1, std::nullopt, "Calendar access denied."},
      {"no default calendar", auth::fullAccess, std::nullopt, 0, 1, std::nullopt, kNoDefaultCalendarMessage},
      {"store unreachable", auth::fullAccess, kWork, 0, 1, std::nullopt, "The service is not available.",
       StoreError{"The service is not available."}},
      {"NaN start", auth::fullAccess, kWork, nan, 1, std::nullopt, badStart},
      {"infinite end", auth::fullAccess, kWork, 0, inf, std::nullopt, badEnd},
      {"-infinite start", auth::fullAccess, kWork, -inf, 0, std::nullopt, badStart},
      {"start of 2^63 ms", auth::fullAccess, kWork, 9223372036854775808.0, 0, std::nullopt, badStart},
      {"end below -2^63 ms", auth::fullAccess, kWork, 0, -9.3e18, std::nullopt, badEnd},
      {"store refuses", auth::fullAccess, kWork, 2, 1, StoreError{"The end is before the start."},
       "The end is before the start."},
      {"store refuses silently", auth::fullAccess, kWork, 0, 1, StoreError{""},
       "The calendar store could not save the event."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCalendarStore& fake = installFakeStore(c.status, c.calendar);
    fake.saveError = c.saveError;
    fake.readError = c.readError;
    const auto created = createEvent(current->services, "Title", c.startMs, c.endMs, "Place", "Notes", false);
    ASSERT_TRUE(std::holds_alternative<AccessOutcome>(created));
    const Payload payload = payloadOf(created);
    EXPECT_EQ(payload["ok"], false);
    EXPECT_EQ(payload["authorized"], false);
    EXPECT_EQ(payload["status"], c.status == auth::denied ? "denied" : "authorized");
    EXPECT_EQ(payload["reason"], c.status == auth::denied ? "denied" : "error");
    // Only the message's start is compared, so text after the expected message is allowed.
    EXPECT_EQ(payload["error"].get<std::string>().substr(0, c.message.size()), c.message);
    EXPECT_TRUE(fake.saved.empty());
    // Each status here is already decided, so the gate never sends an access request.
    EXPECT_EQ(fake.accessRequests, 0);
  }
}

// A saved event whose dates the payload cannot carry is reported as an error, not as a creation.
TEST(CreateEvent, ASavedDateBeyondMillisecondsIsAnError) {
  FakeCalendarStore& fake = installFakeStore(auth::fullAccess, kWork);
  CalendarEvent stored;
  stored.calendarItemIdentifier = "item-id";
  stored.startDate = 0;
  // 1e300 s has no int64 millisecond value, so the saved event's payload cannot be built.
  stored.endDate = 1e300;
  fake.readBack = stored;
  EXPECT_EQ(payloadOf(createEvent(current->services, "Given", 5000, 6000, std::nullopt, std::nullopt, false)),
            (Payload{{"ok", false},
                     {"reason", "error"},
                     {"error", "The saved event has a date that cannot be reported in milliseconds."},
                     {"status", "authorized"},
                     {"authorized", false}}));
}

TEST(CreateEvent, GateAsksFirstAndCreatesOnceGranted) {
  // With status 0 the gate sends one access request. The fake grants it after 20 ms, and only then
  // is the event saved.
  FakeCalendarStore& fake = installFakeStore(0, kWork);
  fake.answer = FakeCalendarStore::Answer{true, std::nullopt, std::chrono::milliseconds(20), auth::fullAccess};
  const Payload payload =
      payloadOf(createEvent(current->services, "After the prompt", 1000, 2000, std::nullopt, std::nullopt, false));
  EXPECT_EQ(fake.accessRequests, 1);
  EXPECT_EQ(payload["title"], "After the prompt");
  EXPECT_EQ(fake.saved.size(), 1u);
}

}  // namespace
}  // namespace orvane::calendar_helper
