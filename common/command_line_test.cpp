// Tests of the command-line words and their UTF-8 decoding.
#include "common/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::common {
namespace {

// The UTF-8 bytes of U+FFFD; the expectations are built from it, so each case shows how many
// replacements the decoder must write.
const std::string kFFFD = "\xEF\xBF\xBD";

// The number of kFFFD in each expectation is the count of maximal subparts. A truncated sequence
// gives one however many bytes it had. An overlong, surrogate or too-high form gives one per byte,
// since its second byte already breaks the sequence.
TEST(DecodeUTF8Lossy, EachMaximalSubpartBecomesOneReplacement) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"ASCII", "plain --days 7", "plain --days 7"},
      {"well-formed of every length", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x91\x8D", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x91\x8D"},
      {"highest and lowest of each length", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      {"stray continuation bytes, one each",
       "a\x80\xBF"
       "b",
       "a" + kFFFD + kFFFD + "b"},
      {"bytes that never start a sequence", "\xC0\xC1\xF5\xFF", kFFFD + kFFFD + kFFFD + kFFFD},
      {"overlong two-byte form", "\xC0\xAF", kFFFD + kFFFD},
      {"overlong three-byte form", "\xE0\x80\xAF", kFFFD + kFFFD + kFFFD},
      {"surrogate", "\xED\xA0\x80", kFFFD + kFFFD + kFFFD},
      {"above U+10FFFF", "\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},
      {"truncated at the end is one", "a\xF0\x9F\x91", "a" + kFFFD},
      {"truncated before ASCII is one",
       "\xE2\x82"
       "x",
       kFFFD + "x"},
      {"truncated before a new lead", "\xE2\x82\xC3\xA9", kFFFD + "\xC3\xA9"},
      {"lone lead at the end", "\xC3", kFFFD},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeUTF8Lossy(c.bytes), c.expected);
  }
}

// argv ends in a null pointer as a real one does, but the count given, not that pointer, bounds
// the words read; a count of 1 leaves only the program path and gives no words.
TEST(CommandLineWords, SkipsTheProgramPathAndDecodesEachWord) {
  std::string program = "calendar-helper", command = "create", title = "caf\xC3";
  char* argv[] = {program.data(), command.data(), title.data(), nullptr};
  EXPECT_EQ(commandLineWords(3, argv), (std::vector<std::string>{"create", "caf" + kFFFD}));
  EXPECT_TRUE(commandLineWords(1, argv).empty());
}

}  // namespace
}  // namespace orvane::common
