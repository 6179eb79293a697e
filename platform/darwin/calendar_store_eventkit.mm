// EventKit's event store. Each operation is one EventKit call and the conversion of its values.
#import <EventKit/EventKit.h>

#include "platform/calendar_store.h"
#include "platform/darwin/foundation_conversions.h"

// The raw states pass through as integers; the interface's names must be EventKit's values.
static_assert(EKAuthorizationStatusNotDetermined == orvane::CalendarAuthorization::notDetermined);
static_assert(EKAuthorizationStatusRestricted == orvane::CalendarAuthorization::restricted);
static_assert(EKAuthorizationStatusDenied == orvane::CalendarAuthorization::denied);
static_assert(EKAuthorizationStatusFullAccess == orvane::CalendarAuthorization::fullAccess);
static_assert(EKAuthorizationStatusWriteOnly == orvane::CalendarAuthorization::writeOnly);

namespace orvane::darwin {
namespace {

CalendarEvent toCalendarEvent(EKEvent* event) {
  CalendarEvent converted;
  converted.eventIdentifier = toOptionalString(event.eventIdentifier);
  converted.calendarItemIdentifier = toStdString(event.calendarItemIdentifier);
  converted.title = toOptionalString(event.title);
  converted.startDate = toSeconds(event.startDate);
  converted.endDate = toSeconds(event.endDate);
  converted.isAllDay = event.isAllDay;
  if (EKCalendar* calendar = event.calendar) converted.calendarTitle = toStdString(calendar.title);
  converted.location = toOptionalString(event.location);
  converted.notes = toOptionalString(event.notes);
  return converted;
}

StoreError toStoreError(NSError* _Nullable error) { return {toStdString(error.localizedDescription)}; }

class EventKitCalendarStore final : public CalendarStore {
 public:
  int authorizationStatus() override {
    return static_cast<int>([EKEventStore authorizationStatusForEntityType:EKEntityTypeEvent]);
  }

  void requestFullAccess(AccessCompletion completion) override {
    [store_ requestFullAccessToEventsWithCompletion:^(BOOL granted, NSError* _Nullable error) {
      std::optional<StoreError> failure;
      if (error != nil) failure = toStoreError(error);
      completion(granted, std::move(failure));
    }];
  }

  // A store keeps the view of the calendars it had when it was made: one made before the grant
  // lists nothing and has no default calendar. Reads go to a store made now; the one that asked
  // stays, since its request may still be under way.
  void accessGranted() override {
    asking_ = store_;
    store_ = [[EKEventStore alloc] init];
    defaultCalendar_ = nil;
  }

  std::variant<std::vector<CalendarEvent>, StoreError> events(double start, double end) override {
    std::vector<CalendarEvent> found;
    @autoreleasepool {
      NSPredicate* window = [store_ predicateForEventsWithStartDate:toNSDate(start)
                                                            endDate:toNSDate(end)
                                                          calendars:nil];
      for (EKEvent* event in [store_ eventsMatchingPredicate:window]) found.push_back(toCalendarEvent(event));
    }
    return found;
  }

  std::variant<std::optional<Calendar>, StoreError> defaultCalendarForNewEvents() override {
    defaultCalendar_ = store_.defaultCalendarForNewEvents;
    if (defaultCalendar_ == nil) return std::nullopt;
    return Calendar{toStdString(defaultCalendar_.calendarIdentifier), toStdString(defaultCalendar_.title)};
  }

  std::variant<CalendarEvent, StoreError> saveEvent(const NewEvent& event) override {
    // New events go to the calendar that defaultCalendarForNewEvents handed out.
    if (defaultCalendar_ == nil || toStdString(defaultCalendar_.calendarIdentifier) != event.calendar.identifier) {
      return StoreError{"The calendar for the new event is not the store's default calendar."};
    }
    @autoreleasepool {
      EKEvent* created = [EKEvent eventWithEventStore:store_];
      created.calendar = defaultCalendar_;
      created.title = toNSString(event.title);
      created.startDate = toNSDate(event.startDate);
      created.endDate = toNSDate(event.endDate);
      created.allDay = event.allDay;
      if (event.location) created.location = toNSString(*event.location);
      if (event.notes) created.notes = toNSString(*event.notes);
      NSError* error = nil;
      if (![store_ saveEvent:created span:EKSpanThisEvent commit:YES error:&error]) return toStoreError(error);
      return toCalendarEvent(created);
    }
  }

 private:
  EKEventStore* store_ = [[EKEventStore alloc] init];
  EKEventStore* asking_ = nil;  // the store that asked for the grant, when one was made since
  EKCalendar* defaultCalendar_ = nil;
};

}  // namespace
}  // namespace orvane::darwin

std::unique_ptr<orvane::CalendarStore> orvane::makeCalendarStore() {
  return std::make_unique<darwin::EventKitCalendarStore>();
}
