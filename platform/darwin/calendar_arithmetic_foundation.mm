// The calendar back end over Foundation: the user's current NSCalendar in the default time zone.
#import <Foundation/Foundation.h>

#include <cmath>

#include "common/calendar_arithmetic.h"
#include "platform/darwin/foundation_conversions.h"

// The common layer's back end, defined here in its namespace over this layer's conversions.
namespace orvane::common {

using namespace darwin;

std::optional<double> movedInUserCalendar(double instant, CalendarUnit unit, int64_t amount) {
  // Beyond the calendars' common reach there is no result, whatever NSCalendar would make of it.
  const double unitSeconds = unit == CalendarUnit::day ? 86400.0 : 3600.0;
  if (std::abs(static_cast<double>(amount)) * unitSeconds >= 2 * kCalendarReachSeconds) return std::nullopt;
  @autoreleasepool {
    NSDate* moved =
        [NSCalendar.currentCalendar dateByAddingUnit:unit == CalendarUnit::day ? NSCalendarUnitDay : NSCalendarUnitHour
                                               value:static_cast<NSInteger>(amount)
                                              toDate:toNSDate(instant)
                                             options:0];
    if (moved == nil || !(std::abs(moved.timeIntervalSince1970) < kCalendarReachSeconds)) return std::nullopt;
    return moved.timeIntervalSince1970;
  }
}

std::string defaultTimeZoneIdentifier() {
  @autoreleasepool {
    return toStdString(NSTimeZone.defaultTimeZone.name);
  }
}

bool setDefaultTimeZone(std::string_view identifier) {
  @autoreleasepool {
    NSTimeZone* zone = [NSTimeZone timeZoneWithName:toNSString(identifier)];
    if (zone == nil) return false;
    NSTimeZone.defaultTimeZone = zone;
    return true;
  }
}

}  // namespace orvane::common
