// The text back end over Foundation: NSString and NSRegularExpression.
#import <Foundation/Foundation.h>

#include "common/text_back_end.h"
#include "platform/darwin/foundation_conversions.h"

// The common layer's back end, defined here in its namespace over this layer's conversions.
namespace orvane::common {

using namespace darwin;

std::string unicodeTrimmed(std::string_view text) {
  // Categories Z*, U+0009 to U+000D and U+0085, as the character set is documented.
  return toStdString(
      [toNSString(text) stringByTrimmingCharactersInSet:NSCharacterSet.whitespaceAndNewlineCharacterSet]);
}

std::string unicodeLowercased(std::string_view text) {
  // lowercaseString is the canonical mapping, not the user's locale.
  return toStdString(toNSString(text).lowercaseString);
}

std::string unicodeWhitespaceCollapsed(std::string_view text) {
  // NSRegularExpression is immutable and safe to share between threads.
  static NSRegularExpression* const whitespaceRuns = [NSRegularExpression regularExpressionWithPattern:@"\\s+"
                                                                                               options:0
                                                                                                 error:nil];
  if (whitespaceRuns == nil) return std::string(text);
  NSString* string = toNSString(text);
  return toStdString([whitespaceRuns stringByReplacingMatchesInString:string
                                                              options:0
                                                                range:NSMakeRange(0, string.length)
                                                         withTemplate:@" "]);
}

std::string unicodeNFC(std::string_view text) {
  return toStdString(toNSString(text).precomposedStringWithCanonicalMapping);
}

std::string unicodeCharacterPrefix(std::string_view text, std::size_t count) {
  NSString* string = toNSString(text);
  NSUInteger end = 0;
  for (std::size_t n = 0; n < count && end < string.length; ++n) {
    end = NSMaxRange([string rangeOfComposedCharacterSequenceAtIndex:end]);
  }
  return toStdString([string substringToIndex:end]);
}

}  // namespace orvane::common
