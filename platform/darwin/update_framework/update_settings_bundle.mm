// The host's update settings on macOS: keys of the main bundle's Info.plist.
#import <Foundation/Foundation.h>

#include "platform/darwin/foundation_conversions.h"
#include "platform/darwin/update_framework/back_ends.h"

using namespace orvane::darwin;
using namespace orvane::update_framework;

namespace orvane::darwin_update_framework {

namespace {

const SettingKeys kKeys{"OrvaneUpdateFeedURL", "CFBundleShortVersionString", "OrvaneUpdateCheckInterval",
                        "CFBundleName"};

// A string as it is, a number as its digits; a value of another kind reads as empty text, which
// no setting accepts, so that it is reported rather than replaced by a default.
std::optional<std::string> infoText(std::string_view key) {
  id value = [NSBundle.mainBundle objectForInfoDictionaryKey:toNSString(std::string(key))];
  if (value == nil) return std::nullopt;
  if ([value isKindOfClass:[NSString class]]) return toStdString(value);
  // <true/> and <false/> are NSNumber as well, but CFBoolean.
  if ([value isKindOfClass:[NSNumber class]] && CFGetTypeID((__bridge CFTypeRef)value) != CFBooleanGetTypeID()) {
    NSNumber* number = value;
    return toStdString(number.stringValue);
  }
  return std::string();
}

}  // namespace

std::variant<UpdateSettings, SettingsProblem> readBundleUpdateSettings() {
  @autoreleasepool {
    if (!infoText(kKeys.feedUrl)) return SettingsProblem{"Info.plist has no OrvaneUpdateFeedURL", true};
    return updateSettingsFrom(infoText, kKeys, "Info.plist");
  }
}

}  // namespace orvane::darwin_update_framework
