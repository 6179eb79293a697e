// The text back end over Foundation: NSString and NSRegularExpression. Each call drains its own
// autorelease pool, since the programs run no pool of their own around the common layer's calls.
#import <Foundation/Foundation.h>

#include "common/grapheme_clusters.h"
#include "common/text_back_end.h"
#include "common/utf16.h"
#include "platform/darwin/foundation_conversions.h"

// The common layer's back end, defined here in its namespace over this layer's conversions.
namespace orvane::common {

using namespace darwin;

std::string unicodeLowercased(std::string_view text) {
  @autoreleasepool {
    // lowercaseString is the canonical mapping, not the user's locale.
    return toStdString(toNSString(text).lowercaseString);
  }
}

std::string unicodeWhitespaceCollapsed(std::string_view text) {
  @autoreleasepool {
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
}

std::string unicodeNFC(std::string_view text) {
  @autoreleasepool {
    return toStdString(toNSString(text).precomposedStringWithCanonicalMapping);
  }
}

std::string unicodeCharacterPrefix(std::string_view text, std::size_t count) {
  // Composed character sequences are not extended grapheme clusters (no CR LF, no prepended
  // marks): the portable rules decide those, the sequences the rest.
  const std::optional<std::u16string> units = utf16FromUTF8(text);
  if (!units) return std::string(text);
  @autoreleasepool {
    NSString* string = toNSString(*units);
    const std::size_t length = clusterPrefixLength(*units, count, [string](std::size_t at) {
      return NSMaxRange([string rangeOfComposedCharacterSequenceAtIndex:at]);
    });
    return utf8FromUTF16(std::u16string_view(*units).substr(0, length));
  }
}

}  // namespace orvane::common
