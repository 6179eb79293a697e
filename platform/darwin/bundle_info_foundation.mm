// The main bundle's information dictionary. For a bare executable that is the property list the
// linker put into its __TEXT,__info_plist section.
#import <Foundation/Foundation.h>

#include "platform/bundle_info.h"
#include "platform/darwin/foundation_conversions.h"

namespace orvane::darwin {
namespace {

BundleInfo readMainBundleInfo() {
  __block BundleInfo info;
  @autoreleasepool {
    [NSBundle.mainBundle.infoDictionary enumerateKeysAndObjectsUsingBlock:^(NSString* key, id value, BOOL*) {
      if ([value isKindOfClass:[NSString class]]) {
        info.strings[toStdString(key)] = toStdString(value);
      } else if (CFGetTypeID((__bridge CFTypeRef)value) == CFBooleanGetTypeID()) {
        // Numbers are NSNumber as well; only <true/> and <false/> are CFBoolean.
        NSNumber* flag = value;
        info.booleans[toStdString(key)] = flag.boolValue;
      }
    }];
  }
  return info;
}

}  // namespace
}  // namespace orvane::darwin

const orvane::BundleInfo& orvane::mainBundleInfo() {
  static const BundleInfo info = darwin::readMainBundleInfo();
  return info;
}
