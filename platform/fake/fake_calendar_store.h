#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "platform/calendar_store.h"

namespace orvane::fake {

/// A calendar store whose permission state, answer, events and saves the test chooses. Like the
/// platform's, it answers a request at once when the decision is already taken, lists the stored
/// events that lie in the window, and lists what it saved. Like EventKit's, it keeps the view of
/// the calendars it took at its first call: taken without full access, the view holds no events
/// and no default calendar until accessGranted() takes a new one.
class FakeCalendarStore final : public CalendarStore {
 public:
  /// How the access request is answered.
  struct Answer {
    bool granted = false;
    std::optional<StoreError> error;
    std::chrono::milliseconds delay{0};
    std::optional<int> statusAfter;  // the permission state once the answer is given
  };

  ~FakeCalendarStore() override;

  std::atomic<int> status{CalendarAuthorization::notDetermined};
  std::optional<Answer> answer;  // none: the completion is never called
  /// A change of the permission state made outside the request (for instance in the settings)
  /// while the request waits, whether or not an answer comes.
  struct StatusChange {
    std::chrono::milliseconds delay{0};
    int status = CalendarAuthorization::notDetermined;
  };
  std::optional<StatusChange> statusChange;
  std::vector<CalendarEvent> storedEvents;  // what events() searches; saves add to it
  std::optional<Calendar> defaultCalendar;
  std::optional<StoreError> saveError;
  std::optional<StoreError> readError;    // what events() and defaultCalendarForNewEvents() answer instead
  std::optional<CalendarEvent> readBack;  // what a save reports; none: the event as given

  // Observations.
  int accessRequests = 0;
  int promptsShown = 0;  // requests made before a decision, which the answer stands for
  int eventQueries = 0;
  std::optional<std::pair<double, double>> lastWindow;
  std::vector<NewEvent> saved;
  std::optional<std::thread::id> completionThread;

  int authorizationStatus() override { return status; }
  void requestFullAccess(AccessCompletion completion) override;
  void accessGranted() override { viewHoldsCalendars_ = status == CalendarAuthorization::fullAccess; }
  std::variant<std::vector<CalendarEvent>, StoreError> events(double start, double end) override;
  std::variant<std::optional<Calendar>, StoreError> defaultCalendarForNewEvents() override;
  std::variant<CalendarEvent, StoreError> saveEvent(const NewEvent& event) override;

 private:
  bool viewHoldsCalendars();

  std::vector<std::thread> threads_;
  std::optional<bool> viewHoldsCalendars_;  // none: no view taken yet
};

}  // namespace orvane::fake
