// Tests of the cluster rules that are decided over a platform's composed character sequences.
#include "common/grapheme_clusters.h"

#include <gtest/gtest.h>

#include <string>

#include "common/utf16.h"

namespace orvane::common {
namespace {

TEST(GraphemeClustersTest, RulesDecideLineEndsControlsAndPrependedMarks) {
  struct Case {
    const char* name;
    char32_t before, after;
    bool platformBoundary, boundary;
  };
  const Case cases[] = {
      {"CR LF is one", U'\r', U'\n', true, false},
      {"LF CR are two", U'\n', U'\r', false, true},
      {"a mark after LF stands apart", U'\n', U'\u0301', false, true},
      {"a mark after CR stands apart", U'\r', U'\u0301', false, true},
      {"a mark after a control stands apart", U'\u200b', U'\u0301', false, true},
      {"a control after a letter stands apart", U'a', U'\u00ad', false, true},
      {"a prepended mark joins a digit", U'\u0600', U'1', true, false},
      {"a prepended mark joins a letter", U'\U000111C2', U'\u0915', true, false},
      {"a prepended mark does not join LF", U'\u0600', U'\n', false, true},
      {"otherwise the platform's boundary", U'a', U'b', true, true},
      {"otherwise the platform's join", U'a', U'\u0301', false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clusterBoundaryBetween(c.before, c.after, c.platformBoundary), c.boundary);
  }
}

// A platform whose sequences are single code points, or that joins everything, still gives the
// clusters that the rules decide.
TEST(GraphemeClustersTest, PrefixesFollowTheRulesOverThePlatformsSequences) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t count;
    std::string expected;
  };
  const Case cases[] = {
      {"CR LF counts once", "\u00e9\r\n\r\nx", 3, "\u00e9\r\n\r\n"},
      {"prepended marks join", "\u0600\u06001\u00e9x", 2, "\u0600\u06001\u00e9"},
      {"a control stands alone", "\u00e9\u200b\u200bx", 2, "\u00e9\u200b"},
      {"a leading U+FEFF is a character", "\ufeff\u00e9x", 1, "\ufeff"},
      {"zero clusters", "\u00e9", 0, ""},
      {"fewer clusters than asked", "\u00e9\r\n", 5, "\u00e9\r\n"},
  };
  const auto single = [](std::size_t at) { return at + 1; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string units = utf16FromUTF8(c.text).value();
    EXPECT_EQ(utf8FromUTF16(std::u16string_view(units).substr(0, clusterPrefixLength(units, c.count, single))),
              c.expected);
  }
  // One platform sequence around a line end and a mark: LF and the mark each stand alone.
  const std::u16string joined = u"a\n\u0301b";
  const auto all = [&](std::size_t) { return joined.size(); };
  EXPECT_EQ(clusterPrefixLength(joined, 1, all), 1u);
  EXPECT_EQ(clusterPrefixLength(joined, 2, all), 2u);
  EXPECT_EQ(clusterPrefixLength(joined, 3, all), 4u);  // the mark and b: one sequence, no rule parts them
  // A surrogate pair is one code point, whatever the platform says of its halves.
  const std::u16string thumbs = u"\U0001F44D\U0001F44D";
  EXPECT_EQ(clusterPrefixLength(thumbs, 1, single), 2u);
}

}  // namespace
}  // namespace orvane::common
