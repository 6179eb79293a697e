// Tests of the option readers against tables of command-line words.
#include "calendar-helper/options.h"

#include <clocale>
#include <cmath>

#include <gtest/gtest.h>

namespace orvane::calendar_helper {
namespace {

using Words = std::vector<std::string>;

// Every case reads --days with fallback 21. An expected 21 therefore means the word was rejected,
// except where a word is absent.
TEST(ArgValue, ReadsTheFirstOccurrenceAsAStrictDecimalInteger) {
  struct Case {
    Words words;
    int64_t expected;
  };
  // Only the first occurrence counts: "x" followed by a valid "9" still gives 21. Both int64
  // limits read exactly because the minus sign is left for from_chars, while one past either limit
  // is out of range and falls back.
  const Case cases[] = {
      {{"events"}, 21},
      {{"events", "--days"}, 21},
      {{"events", "--days", "7"}, 7},
      {{"events", "--days", "7.5"}, 21},
      {{"events", "--days", "-2"}, -2},
      {{"events", "--days", "+5"}, 5},
      {{"events", "--days", "007"}, 7},
      {{"events", "--days", "5", "--days", "9"}, 5},
      {{"events", "--days", "x", "--days", "9"}, 21},
      {{"events", "--days=5"}, 21},
      {{"events", "30"}, 21},
      {{"events", "--days", ""}, 21},
      {{"events", "--days", " 5"}, 21},
      {{"events", "--days", "5 "}, 21},
      {{"events", "--days", "+-5"}, 21},
      {{"events", "--days", "-"}, 21},
      {{"events", "--days", "1e3"}, 21},
      {{"events", "--days", "9223372036854775807"}, INT64_MAX},
      {{"events", "--days", "-9223372036854775808"}, INT64_MIN},
      {{"events", "--days", "9223372036854775808"}, 21},
      {{"events", "--days", "-9223372036854775809"}, 21},
      {{"events", "--days", "\xd9\xa3"}, 21},  // ARABIC-INDIC DIGIT THREE is not an ASCII digit
      {{"--days", "3"}, 3},                    // element 0 is scanned too
  };
  for (const auto& c : cases) {
    // Prints the failing case's words, since many cases share the same expected value.
    SCOPED_TRACE(::testing::PrintToString(c.words));
    EXPECT_EQ(argValue("--days", c.words, 21), c.expected);
  }
}

// The flag must match the whole word, case included. The next word is returned as it stands, even
// when it is empty, padded or looks like another flag.
TEST(ArgString, TakesTheNextWordUnchangedWhateverItHolds) {
  EXPECT_EQ(argString("--title", {"create", "--title", ""}), "");
  EXPECT_EQ(argString("--title", {"create", "--title", "--start", "--start", "1"}), "--start");
  EXPECT_EQ(argString("--title", {"create", "--title"}), std::nullopt);
  EXPECT_EQ(argString("--title", {"create", "--Title", "x"}), std::nullopt);
  EXPECT_EQ(argString("--title", {"create", "--title", " a ", "--title", "b"}), " a ");
}

// strtod takes hexadecimal and hex-float forms: "0x1p4" is 1 × 2^4 = 16. It would skip leading
// white space, so that is refused by the explicit check. "1e" stops after "1", so the end check
// refuses it.
TEST(ArgDouble, FollowsStrtodInTheCLocaleAndWantsTheWholeWord) {
  struct Case {
    std::string word;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"5", 5},      {"1e3", 1000},   {"0x10", 16}, {"-2.5", -2.5},  {"+7", 7},   {".5", 0.5},
      {"0x1p4", 16}, {"1E-3", 0.001}, {" 5", {}},   {"5 ", {}},      {"\t5", {}}, {"\n5", {}},
      {"", {}},      {"5x", {}},      {"1,5", {}},  {"--start", {}}, {"abc", {}}, {"1e", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(argDouble("--start", {"create", "--start", c.word}), c.expected);
  }
  // NaN never compares equal, so the infinity and NaN spellings are checked by class, not through
  // the table.
  EXPECT_TRUE(std::isinf(*argDouble("--start", {"create", "--start", "INFINITY"})));
  EXPECT_TRUE(std::isinf(*argDouble("--start", {"create", "--start", "-inf"})));
  EXPECT_TRUE(std::isnan(*argDouble("--start", {"create", "--start", "nan"})));
  EXPECT_TRUE(std::isnan(*argDouble("--start", {"create", "--start", "NaN(123)"})));
  EXPECT_EQ(argDouble("--start", {"create", "--start"}), std::nullopt);
}

TEST(ArgDouble, IgnoresTheUsersLocale) {
  // A locale with a decimal comma must not change how a word is read.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // The name is copied, since a later setlocale call may overwrite the string it returned.
  const std::string saved = previous ? previous : "C";
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 not installed";
  EXPECT_EQ(argDouble("--start", {"--start", "1.5"}), 1.5);
  // A decimal-comma locale would read this as 1.5. In the "C" locale, reading stops at the comma,
  // so the word is not consumed whole.
  EXPECT_EQ(argDouble("--start", {"--start", "1,5"}), std::nullopt);
  // EXPECT failures do not abort, so the earlier locale is restored on every path except the skip.
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace orvane::calendar_helper
