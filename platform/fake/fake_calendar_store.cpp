#include "platform/fake/fake_calendar_store.h"

FakeCalendarStore::~FakeCalendarStore() {
  for (auto& thread : threads_) thread.join();
}

void FakeCalendarStore::requestFullAccess(AccessCompletion completion) {
  ++accessRequests;
  if (statusChange) {
    threads_.emplace_back([this, change = *statusChange] {
      std::this_thread::sleep_for(change.delay);
      status = change.status;
    });
  }
  if (!answer) return;
  // The completion runs on a thread of the store's own, as on the platform.
  threads_.emplace_back([this, answer = *answer, completion = std::move(completion)] {
    std::this_thread::sleep_for(answer.delay);
    if (answer.statusAfter) status = *answer.statusAfter;
    completionThread = std::this_thread::get_id();
    completion(answer.granted, answer.error);
  });
}

std::vector<CalendarEvent> FakeCalendarStore::events(double start, double end) {
  ++eventQueries;
  lastWindow = {start, end};
  return storedEvents;
}

std::variant<CalendarEvent, StoreError> FakeCalendarStore::saveEvent(const NewEvent& event) {
  if (saveError) return *saveError;
  saved.push_back(event);
  if (readBack) return *readBack;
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
  return stored;
}
