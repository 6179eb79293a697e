// Conversions between Foundation's objects and the interfaces' plain values. Texts cross as UTF-16
// code units, converted by common/utf16.h: CoreFoundation's own UTF-8 decoding reads a leading
// U+FEFF as a byte order mark and drops it.
#import "platform/darwin/foundation_conversions.h"

#include "common/utf16.h"

static_assert(sizeof(unichar) == sizeof(char16_t));

namespace orvane::darwin {

NSString* toNSString(std::string_view text) {
  const std::optional<std::u16string> units = common::utf16FromUTF8(text);
  return units ? toNSString(*units) : [NSString new];
}

NSString* toNSString(std::u16string_view units) {
  return [[NSString alloc] initWithCharacters:reinterpret_cast<const unichar*>(units.data()) length:units.size()];
}

std::string toStdString(NSString* _Nullable text) {
  if (text == nil) return {};
  std::u16string units(text.length, u'\0');
  [text getCharacters:reinterpret_cast<unichar*>(units.data()) range:NSMakeRange(0, units.size())];
  return common::utf8FromUTF16(units);
}

std::optional<std::string> toOptionalString(NSString* _Nullable text) {
  if (text == nil) return std::nullopt;
  return toStdString(text);
}

NSDate* toNSDate(double secondsSince1970) { return [NSDate dateWithTimeIntervalSince1970:secondsSince1970]; }

NSDate* toNSDate(Deadline deadline) {
  return [NSDate dateWithTimeIntervalSinceNow:std::chrono::duration<double>(deadline - DeadlineClock::now()).count()];
}

double toSeconds(NSDate* _Nullable date) { return date.timeIntervalSince1970; }

}  // namespace orvane::darwin
