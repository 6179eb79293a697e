// Tests of the JSON string writer against the JSON library's own writing of the same texts.
#include "common/json_string.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "common/json_line.h"

namespace orvane::common {
namespace {

/// The text as the payload writer writes it, or nothing where it refuses it.
std::optional<std::string> libraryWriting(const std::string& text) {
  try {
    return Payload(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> written(const std::string& text) {
  std::string out = "prefix";
  if (!appendJSONString(out, text)) {
    EXPECT_EQ(out, "prefix") << "a refused text leaves the output as it was";
    return std::nullopt;
  }
  return out.substr(6);
}

TEST(AppendJSONString, WritesAndRefusesAsThePayloadWriterDoes) {
  const std::string cases[] = {
      "",
      "plain text",
      "quote \" reverse solidus \\ solidus /",
      std::string("\0\x01\x1f\x7f", 4),
      "\b\t\n\f\r",
      "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x91\x8d",
      "\xf4\x8f\xbf\xbf",          // U+10FFFF, the last code point
      "\xef\xbf\xbf\xee\x80\x80",  // U+FFFF and a private-use character
      "\xc0\x80",                  // overlong NUL
      "\xe0\x80\x80",              // overlong in three bytes
      "\xed\xa0\x80",              // a surrogate
      "\xf4\x90\x80\x80",          // past U+10FFFF
      "\xf5\x80\x80\x80",
      "\x80",                // a lone continuation byte
      "ok \xe2\x82",         // cut at the end
      "\xe2\x82 then more",  // cut in the middle
      "\xff",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(written(text), libraryWriting(text));
  }
}

TEST(AppendJSONString, AgreesWithThePayloadWriterOnRandomTexts) {
  // Pieces that each meet a different branch: plain bytes, escapes, control characters, whole
  // sequences of every length, and bytes that start, end or break a sequence.
  using namespace std::string_literals;
  const std::string pieces[] = {"a"s,
                                "Z"s,
                                " "s,
                                "\""s,
                                "\\"s,
                                "\n"s,
                                "\0"s,
                                "\x1b"s,
                                "\x7f"s,
                                "\xc3\xa9"s,
                                "\xe2\x82\xac"s,
                                "\xf0\x9f\x91\x8d"s,
                                "\xed\x9f\xbf"s,
                                "\xc3"s,
                                "\xe2\x82"s,
                                "\xf0\x9f"s,
                                "\xed\xa0"s,
                                "\xf4\x8f"s,
                                "\x80"s,
                                "\xbf"s,
                                "\xf4\x90"s,
                                "\xc1"s,
                                "\xfe"s};
  std::mt19937 random(22);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(0, 12);
  int refused = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += pieces[piece(random)];
    const auto expected = libraryWriting(text);
    refused += !expected;
    ASSERT_EQ(written(text), expected) << testing::PrintToString(text);
  }
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, 20000);
}

}  // namespace
}  // namespace orvane::common
