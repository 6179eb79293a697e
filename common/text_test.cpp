// Tests of the Unicode text operations against whichever text back end is built.
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::common {
namespace {

// The shape shared by the tests that take one string and give one back.
struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

// Texts of pure ASCII take text.cpp's own path and the rest take its code-point loop; trimming
// stops at the first character that is not trimmed, so the white space just inside a zero width
// space stays.
TEST(TextTest, Trim) {
  const Case cases[] = {
      {"nothing to trim", "a b", "a b"},
      {"ASCII white space and newlines", " \t\n\v\f\r a b \r\n", "a b"},
      {"no-break space and ideographic space (Zs)", "\u00a0\u3000a\u2009", "a"},
      {"line and paragraph separators", "\u2028a\u2029", "a"},
      {"next line U+0085", "\u0085a\u0085", "a"},
      {"zero width space is not white space", "\u200ba\u200b", "\u200ba\u200b"},
      {"zero width space inside white space", " \u200b\u00a0a\u3000\u200b ", "\u200b\u00a0a\u3000\u200b"},
      {"a leading U+FEFF is a character, not white space", "\ufeff a ", "\ufeff a"},
      {"Mongolian vowel separator is no longer white space (Cf)", "\u180ea", "\u180ea"},
      {"other controls stay",
       "\x1f"
       "a\x1c",
       "\x1f"
       "a\x1c"},
      {"only white space", " \u00a0\n", ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trimWhitespaceAndNewlines(c.input), c.expected);
  }
}

// Each non-ASCII case goes to the back end; the expected strings fix the root-locale mapping, the
// context-dependent final sigma, and capital sharp s lowering to ß while ß stays as it is.
TEST(TextTest, Lowercase) {
  const Case cases[] = {
      {"ASCII", "Team STAND-up 42", "team stand-up 42"},
      {"Latin accents", "\u00c9T\u00c9", "\u00e9t\u00e9"},
      {"dotted capital I, the same in every locale", "I\u0130", "i\u0069\u0307"},
      {"Greek final sigma", "\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c2"},
      {"decomposed stays decomposed", "E\u0301", "e\u0301"},
      {"German sharp s unchanged", "STRA\u1e9eE \u00df", "stra\u00dfe \u00df"},
      {"a leading U+FEFF is kept", "\ufeff\u00c9A", "\ufeff\u00e9a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lowercased(c.input), c.expected);
  }
}

// Each run becomes one U+0020 wherever it lies, so the leading and trailing runs survive as single
// spaces.
TEST(TextTest, CollapseWhitespace) {
  const Case cases[] = {
      {"runs of ASCII white space", "a  b\t\t c\r\nd", "a b c d"},
      {"vertical tab and form feed", "a\v\fb", "a b"},
      {"ends are collapsed, not trimmed", "  a  ", " a "},
      {"Unicode white space", "a\u00a0\u2003b\u2028\u3000c\u0085d", "a b c d"},
      {"mixed run", "caf\u00e9 \u00a0\n  x", "caf\u00e9 x"},
      {"zero width space is kept", "a\u200bb", "a\u200bb"},
      {"a leading U+FEFF is kept", "\ufeff  \u00e9", "\ufeff \u00e9"},
      {"no white space", "abc", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(collapseWhitespace(c.input), c.expected);
  }
}

// NFC reorders combining marks by combining class and then composes, but it leaves compatibility
// forms such as the fi ligature alone; canonicallyEqual compares the two NFC results.
TEST(TextTest, CanonicalEquivalence) {
  EXPECT_EQ(normalizedNFC("Cafe\u0301"), "Caf\u00e9");
  EXPECT_EQ(normalizedNFC("\u1e0b\u0323"), "\u1e0d\u0307");  // marks reordered, then composed
  EXPECT_EQ(normalizedNFC("\u212b"), "\u00c5");              // the Angstrom sign is a singleton
  EXPECT_EQ(normalizedNFC("\ufb01"), "\ufb01");              // compatibility forms stay
  EXPECT_TRUE(canonicallyEqual("e\u0301t\u00e9", "\u00e9te\u0301"));
  EXPECT_FALSE(canonicallyEqual("\ufb01", "fi"));
  EXPECT_FALSE(canonicallyEqual("e", "\u00e9"));
}

// The first five cases are pure ASCII and take text.cpp's loop or its byte-length shortcut
// (shorter than or exactly the count); the rest go through the back end, where modifiers, joiners,
// regional indicator pairs, marks and prepended marks decide the clusters.
TEST(TextTest, PrefixCountsUserPerceivedCharacters) {
  const std::string thumb = "\U0001F44D\U0001F3FD";
  const std::string flag = "\U0001F1E9\U0001F1EA";
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  const std::string hangul = "\u1100\u1161\u11a8";  // one syllable of conjoining jamo
  struct PrefixCase {
    const char* name;
    std::string input;
    std::size_t count;
    std::string expected;
  };
  const PrefixCase cases[] = {
      {"shorter than the count", "abc", 5, "abc"},
      {"exactly the count", "abcde", 5, "abcde"},
      {"ASCII cut", "abcdef", 5, "abcde"},
      {"CR LF is one character", "ab\r\ncd", 3, "ab\r\n"},
      {"lone CR and LF are two", "ab\n\rcd", 3, "ab\n"},
      {"emoji with a skin-tone modifier", "a" + thumb + thumb, 2, "a" + thumb},
      {"flag of two regional indicators", flag + flag + flag, 2, flag + flag},
      {"family joined by ZWJ", family + "x", 1, family},
      {"combining marks", "e\u0301\u0323x", 1, "e\u0301\u0323"},
      {"conjoining jamo", hangul + hangul, 1, hangul},
      {"zero", "abc", 0, ""},
      {"multi-byte but few characters", thumb + thumb, 2, thumb + thumb},
      {"non-ASCII CR LF is one character", "\u00e9\r\n\r\nx", 3, "\u00e9\r\n\r\n"},
      {"a mark after LF is a character of its own", "\u00e9\n\u0301x", 3, "\u00e9\n\u0301"},
      {"a prepended mark joins what follows", "\u0600\u06001\u0662x", 2, "\u0600\u06001\u0662"},
      {"a prepended mark does not join a line end", "\u0600\r\n\u00e9", 2, "\u0600\r\n"},
      {"zero width space is a character of its own", "\u00e9\u200b\u0301x", 2, "\u00e9\u200b"},
      {"a leading U+FEFF is a character", "\ufeff\u00e9x", 1, "\ufeff"},
  };
  for (const PrefixCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(prefixCharacters(c.input, c.count), c.expected);
  }
}

// ASCII texts take shortcuts past the back end (ICU or Foundation); a non-ASCII letter in the same
// text forces the back end's path, so for every ASCII character both paths must agree.
TEST(TextTest, ASCIIShortcutsAgreeWithTheBackEnd) {
  // Putting é in the place of x forces the back-end path; é is neither white space nor changed by
  // lowering, and it is one cluster like x, so once every é is replaced by x the two results must
  // match.
  const std::string accent = "\u00e9";
  for (int code = 0; code < 0x80; ++code) {
    const std::string c(1, static_cast<char>(code));
    SCOPED_TRACE("character " + std::to_string(code));
    const auto viaBackEnd = [&](const std::string& text) {
      std::string out = text;
      // Each é is replaced by "x" until none is left.
      for (std::size_t at; (at = out.find(accent)) != std::string::npos;) out.replace(at, accent.size(), "x");
      return out;
    };
    // For a space this is "  x " against "  é ", giving "x" and "é", and that é becomes "x".
    EXPECT_EQ(trimWhitespaceAndNewlines(c + c + "x" + c), viaBackEnd(trimWhitespaceAndNewlines(c + c + accent + c)));
    EXPECT_EQ(collapseWhitespace("a" + c + c + "x" + c), viaBackEnd(collapseWhitespace("a" + c + c + accent + c)));
    EXPECT_EQ(lowercased(c + "x"), viaBackEnd(lowercased(c + accent)));
    // Two copies of c come first, so a CR and LF pair is never formed; only the back end's view of
    // clusters between equal controls is compared with the ASCII loop's count.
    EXPECT_EQ(prefixCharacters(c + c + "xy", 2), viaBackEnd(prefixCharacters(c + c + accent + "y", 2)));
  }
}

}  // namespace
}  // namespace orvane::common
