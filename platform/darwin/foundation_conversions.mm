// Conversions between Foundation's objects and the interfaces' plain values.
#import "platform/darwin/foundation_conversions.h"

namespace orvane::darwin {

NSString* toNSString(std::string_view text) {
  NSString* converted = [[NSString alloc] initWithBytes:text.data() length:text.size() encoding:NSUTF8StringEncoding];
  return converted != nil ? converted : [NSString new];
}

std::string toStdString(NSString* _Nullable text) {
  NSData* utf8 = [text dataUsingEncoding:NSUTF8StringEncoding allowLossyConversion:YES];
  if (utf8 == nil || utf8.length == 0) return {};
  return std::string(static_cast<const char*>(utf8.bytes), utf8.length);
}

std::optional<std::string> toOptionalString(NSString* _Nullable text) {
  if (text == nil) return std::nullopt;
  return toStdString(text);
}

NSDate* toNSDate(double secondsSince1970) { return [NSDate dateWithTimeIntervalSince1970:secondsSince1970]; }

NSDate* toNSDate(WallClock::time_point instant) {
  // The system clock counts from the Unix epoch, as NSDate's 1970 reference does.
  return toNSDate(std::chrono::duration<double>(instant.time_since_epoch()).count());
}

double toSeconds(NSDate* _Nullable date) { return date.timeIntervalSince1970; }

}  // namespace orvane::darwin
