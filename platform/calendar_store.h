#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvane {

/// The raw permission states for events that the store reports. The type stays an int: values
/// outside this list can occur and pass through unchanged.
namespace CalendarAuthorization {
inline constexpr int notDetermined = 0;
inline constexpr int restricted = 1;
inline constexpr int denied = 2;
inline constexpr int fullAccess = 3;
inline constexpr int writeOnly = 4;
}  // namespace CalendarAuthorization

/// One event occurrence as the store reports it. Instants are seconds since the epoch.
struct CalendarEvent {
  std::optional<std::string> eventIdentifier;
  std::string calendarItemIdentifier;
  std::optional<std::string> title;
  double startDate = 0;
  double endDate = 0;
  bool isAllDay = false;
  std::optional<std::string> calendarTitle;  // none: the event has no calendar
  std::optional<std::string> location;
  std::optional<std::string> notes;
};

/// A calendar that can take new events.
struct Calendar {
  std::string identifier;
  std::string title;
};

/// A new, unsaved event. Absent location or notes are left unset.
struct NewEvent {
  Calendar calendar;
  std::string title;
  double startDate = 0;
  double endDate = 0;
  bool allDay = false;
  std::optional<std::string> location;
  std::optional<std::string> notes;
};

/// An error reported by the store; `message` is its localized description.
struct StoreError {
  std::string message;
};

/// Called at most once, on a thread of the store's own, possibly never.
using AccessCompletion = std::function<void(bool granted, std::optional<StoreError> error)>;

/// The platform's calendar database and its permission record.
/// Abstract so it can be replaced by a fake in tests.
class CalendarStore {
 public:
  virtual ~CalendarStore() = default;

  /// The raw permission state for events (see CalendarAuthorization), at once and without a
  /// prompt; other values can occur.
  virtual int authorizationStatus() = 0;

  /// Asks for full access, showing the permission prompt when one is due.
  virtual void requestFullAccess(AccessCompletion completion) = 0;

  /// Told on the main thread when a request of this process has ended with full access held,
  /// before the calendars are read: from here on the store serves what the grant allows. (A store
  /// may keep the view of the calendars it had before the grant, as EventKit's does: none.)
  virtual void accessGranted() = 0;

  /// The events of all calendars that lie in [start, end), in no particular order. A store that
  /// lives in a service answers a StoreError, with a message for people, when the service cannot
  /// be reached: no events is an answer, not a failure.
  virtual std::variant<std::vector<CalendarEvent>, StoreError> events(double start, double end) = 0;

  /// The default calendar for new events, or none; a StoreError when the service cannot be reached,
  /// as for events().
  virtual std::variant<std::optional<Calendar>, StoreError> defaultCalendarForNewEvents() = 0;

  /// Saves and commits one event; on success the event as read back from the store.
  virtual std::variant<CalendarEvent, StoreError> saveEvent(const NewEvent& event) = 0;
};

/// The back end's store. Creating it reads no calendar data.
std::unique_ptr<CalendarStore> makeCalendarStore();

}  // namespace orvane
