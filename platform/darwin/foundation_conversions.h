// Conversions between Foundation's objects and the plain values that the platform interfaces
// speak: UTF-8 std::string, optional text, seconds since the epoch.
#pragma once

#import <Foundation/Foundation.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/deadline.h"

NS_ASSUME_NONNULL_BEGIN

namespace orvane::darwin {

/// Text that is not valid UTF-8 becomes the empty string. Every character is kept, a leading
/// U+FEFF too.
NSString* toNSString(std::string_view text);

/// UTF-16 code units as they are.
NSString* toNSString(std::u16string_view units);

/// UTF-8; nil reads as the empty string. Characters that UTF-8 cannot hold (lone surrogates) are
/// replaced, so the result is always valid UTF-8.
std::string toStdString(NSString* _Nullable text);

/// nil stays absent.
std::optional<std::string> toOptionalString(NSString* _Nullable text);

NSDate* toNSDate(double secondsSince1970);
/// The date at which `deadline` falls: the time left until it, counted from now.
NSDate* toNSDate(Deadline deadline);

/// nil reads as 0.
double toSeconds(NSDate* _Nullable date);

}  // namespace orvane::darwin

NS_ASSUME_NONNULL_END
