// Tests of the UTF-8 and UTF-16 conversions that texts cross into Foundation by.
#include "common/utf16.h"

#include <gtest/gtest.h>

namespace orvane::common {
namespace {

// Every case must come back unchanged in both directions, so a conversion that rewrote or dropped
// a character would fail one of the two checks.
TEST(UTF16Test, ConvertsEveryCharacterBothWays) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  };
  // The U+0000 case is built with explicit lengths, because building from the literal alone would
  // stop at the embedded zero.
  const Case cases[] = {
      {"empty", "", u""},
      {"ASCII", "a\r\nb", u"a\r\nb"},
      {"a leading U+FEFF is a character, not a byte order mark", "\ufeffa\ufeff", u"\ufeffa\ufeff"},
      {"two and three bytes", "\u00e9\u20ac", u"\u00e9\u20ac"},
      {"beyond the BMP: a surrogate pair", "\U0001F44Dx", u"\U0001F44Dx"},
      {"the last code point", "\U0010FFFF", u"\U0010FFFF"},
      {"U+0000 inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf16FromUTF8(c.utf8), c.utf16);
    EXPECT_EQ(utf8FromUTF16(c.utf16), c.utf8);
  }
}

TEST(UTF16Test, InvalidUTF8HasNoUTF16) {
  // Each input breaks the UTF-8 rules in its own way, and the conversion must refuse the whole
  // string with std::nullopt instead of repairing it.
  for (const std::string bad : {"\xff", "a\xc3", "\xed\xa0\x80" /* a surrogate */, "\xc0\xaf" /* overlong */}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(utf16FromUTF8(bad), std::nullopt);
  }
}

// The other direction forgives. A surrogate without its partner, whether high or low, at the start
// or the end, or next to another lone one, becomes one U+FFFD each.
TEST(UTF16Test, LoneSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(utf8FromUTF16(std::u16string{u'a', char16_t(0xD83D)}), "a\ufffd");
  EXPECT_EQ(utf8FromUTF16(std::u16string{char16_t(0xDC4D), u'b'}), "\ufffdb");
  EXPECT_EQ(utf8FromUTF16(std::u16string{char16_t(0xDC4D), char16_t(0xD83D)}), "\ufffd\ufffd");
}

}  // namespace
}  // namespace orvane::common
