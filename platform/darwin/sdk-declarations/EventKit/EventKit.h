// EventKit: the event store's permission state and request, event queries and event creation.
#pragma once

#import <Foundation/Foundation.h>

NS_ASSUME_NONNULL_BEGIN

@class EKCalendar, EKEvent, EKEventStore;

typedef NS_ENUM(NSUInteger, EKEntityType) {
  // Events and reminders have separate permission records; this value selects the one for calendar
  // events.
  EKEntityTypeEvent,
  EKEntityTypeReminder
};

typedef NS_ENUM(NSInteger, EKSpan) {
  // ThisEvent saves only this occurrence; FutureEvents changes this and the later occurrences of a
  // recurring event.
  EKSpanThisEvent,
  EKSpanFutureEvents
};

typedef NS_ENUM(NSInteger, EKAuthorizationStatus) {
  // Counting up from 0, these take the values 0 to 4, the same numbers that CalendarAuthorization
  // lists.
  EKAuthorizationStatusNotDetermined = 0,
  EKAuthorizationStatusRestricted,
  EKAuthorizationStatusDenied,
  EKAuthorizationStatusFullAccess API_AVAILABLE(macos(14.0), ios(17.0), watchos(10.0)),
  EKAuthorizationStatusWriteOnly API_AVAILABLE(macos(14.0), ios(17.0), watchos(10.0)),
} API_AVAILABLE(macos(10.9), ios(6.0));

// The store calls this on a queue of its own, not on the main thread.
typedef void (^EKEventStoreRequestAccessCompletionHandler)(BOOL granted, NSError *_Nullable error);

// The common base of calendars and calendar items; it carries no members here.
@interface EKObject : NSObject
@end

@interface EKCalendar : EKObject
@property (nonatomic, readonly) NSString *calendarIdentifier;
@property (nonatomic, copy) NSString *title;
@end

@interface EKCalendarItem : EKObject
@property (nonatomic, strong, null_unspecified) EKCalendar *calendar;
@property (nonatomic, readonly) NSString *calendarItemIdentifier API_AVAILABLE(macos(10.8), ios(5.0));
@property (nonatomic, copy, null_unspecified) NSString *title;
// nil when the item has none; notes likewise.
@property (nonatomic, copy, nullable) NSString *location;
@property (nonatomic, copy, nullable) NSString *notes;
@end

@interface EKEvent : EKCalendarItem
+ (EKEvent *)eventWithEventStore:(EKEventStore *)eventStore;
// null_unspecified: this can be nil, as for an event not yet saved.
@property (null_unspecified, nonatomic, readonly) NSString *eventIdentifier;
@property (nonatomic, getter=isAllDay) BOOL allDay;
@property (null_unspecified, nonatomic, copy) NSDate *startDate;
@property (null_unspecified, nonatomic, copy) NSDate *endDate;
@end

@interface EKEventStore : NSObject
+ (EKAuthorizationStatus)authorizationStatusForEntityType:(EKEntityType)entityType
    API_AVAILABLE(macos(10.9), ios(6.0));
- (void)requestFullAccessToEventsWithCompletion:(EKEventStoreRequestAccessCompletionHandler)completion
    API_AVAILABLE(macos(14.0), ios(17.0), watchos(10.0));
// nil when no default calendar is set or access to events is not held.
@property (nonatomic, readonly, nullable) EKCalendar *defaultCalendarForNewEvents;
- (BOOL)saveEvent:(EKEvent *)event span:(EKSpan)span commit:(BOOL)commit error:(NSError **)error
    API_AVAILABLE(macos(10.8), ios(5.0));
- (NSPredicate *)predicateForEventsWithStartDate:(NSDate *)startDate
                                         endDate:(NSDate *)endDate
                                       calendars:(nullable NSArray<EKCalendar *> *)calendars;
- (NSArray<EKEvent *> *)eventsMatchingPredicate:(NSPredicate *)predicate;
@end

NS_ASSUME_NONNULL_END
