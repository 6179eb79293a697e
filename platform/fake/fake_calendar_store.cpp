// A calendar store whose state, answers and events the test sets, answering from threads of its own.
#include "platform/fake/fake_calendar_store.h"

namespace orvane::fake {

FakeCalendarStore::~FakeCalendarStore() {
  for (auto& thread : threads_) thread.join();
}

namespace {

// An event lies in [start, end) when it overlaps the window; an instant, when it falls inside.
bool liesIn(const CalendarEvent& event, double start, double end) {
  if (event.startDate == event.endDate) return start <= event.startDate && event.startDate < end;
  return event.startDate < end && event.endDate > start;
}

}  // namespace

bool FakeCalendarStore::viewHoldsCalendars() {
  if (!viewHoldsCalendars_) viewHoldsCalendars_ = status == CalendarAuthorization::fullAccess;
  return *viewHoldsCalendars_;
}

void FakeCalendarStore::requestFullAccess(AccessCompletion completion) {
  ++accessRequests;
  viewHoldsCalendars();
  if (statusChange) {
    threads_.emplace_back([this, change = *statusChange] {
      std::this_thread::sleep_for(change.delay);
      status = change.status;
    });
  }
  // A decision already taken is reported at once, without a prompt, as on the platform.
  const int before = status;
  if (before == CalendarAuthorization::fullAccess || before == CalendarAuthorization::denied ||
      before == CalendarAuthorization::restricted) {
    threads_.emplace_back(
        [this, granted = before == CalendarAuthorization::fullAccess, completion = std::move(completion)] {
          completionThread = std::this_thread::get_id();
          completion(granted, std::nullopt);
        });
    return;
  }
  ++promptsShown;
  if (!answer) return;
  // The completion runs on a thread of the store's own, as on the platform.
  threads_.emplace_back([this, given = *answer, completion = std::move(completion)] {
    std::this_thread::sleep_for(given.delay);
    if (given.statusAfter) status = *given.statusAfter;
    completionThread = std::this_thread::get_id();
    completion(given.granted, given.error);
  });
}

std::variant<std::vector<CalendarEvent>, StoreError> FakeCalendarStore::events(double start, double end) {
  ++eventQueries;
  lastWindow = {start, end};
  if (readError) return *readError;
  std::vector<CalendarEvent> found;
  if (!viewHoldsCalendars()) return found;
  for (const CalendarEvent& event : storedEvents) {
    if (liesIn(event, start, end)) found.push_back(event);
  }
  return found;
}

std::variant<std::optional<Calendar>, StoreError> FakeCalendarStore::defaultCalendarForNewEvents() {
  if (readError) return *readError;
  if (!viewHoldsCalendars()) return std::nullopt;
  return defaultCalendar;
}

std::variant<CalendarEvent, StoreError> FakeCalendarStore::saveEvent(const NewEvent& event) {
  if (saveError) return *saveError;
  if (event.endDate < event.startDate) return StoreError{"The event's end is before its start."};
  saved.push_back(event);
  // What is read back is what later queries find.
  if (readBack) return storedEvents.emplace_back(*readBack);
  CalendarEvent stored;
  stored.eventIdentifier = "fake-" + std::to_string(saved.size());
  stored.calendarItemIdentifier = *stored.eventIdentifier;
  stored.title = event.title;
  stored.startDate = event.startDate;
  stored.endDate = event.endDate;
  stored.isAllDay = event.allDay;
  stored.calendarTitle = event.calendar.title;
  stored.location = event.location;
  stored.notes = event.notes;
  return storedEvents.emplace_back(std::move(stored));
}

}  // namespace orvane::fake
