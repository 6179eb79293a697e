// Tests the order of release versions on usual and odd strings.
#include <gtest/gtest.h>

#include <string>

#include "update_framework/version_order.h"

namespace orvane::update_framework {

namespace {

struct Ordered {
  const char* lower;
  const char* higher;
};

// Each pair is checked in both directions, so the order must flip when the arguments swap, not
// just give the right sign once.
TEST(CompareVersions, OrdersAsPeopleReadVersions) {
  // The rc1 pair shows a label losing to a number at the third place, even though more parts
  // follow.
  const Ordered cases[] = {
      {"1.9", "1.10"},         {"1.0", "1.0.1"},
      {"2.0b1", "2.0"},        {"2.0 beta 1", "2.0"},
      {"2.0alpha", "2.0beta"}, {"2.0b2", "2.0b10"},
      {"2.0rc1", "2.0.0.1"},   {"0.9.99", "1"},
      {"1.2", "1.2-1"},        {"99999999999999999999999", "100000000000000000000000"},  // beyond any integer type
      {"build 7", "build 8"},  {"1.0-é", "1.0"},                                         // a non-ASCII label is a label
  };
  for (const auto& [lower, higher] : cases) {
    SCOPED_TRACE(std::string(lower) + " < " + higher);
    EXPECT_TRUE(compareVersions(lower, higher) < 0);
    EXPECT_TRUE(compareVersions(higher, lower) > 0);
  }
}

TEST(CompareVersions, TreatsSpellingsOfOneVersionAsEqual) {
  // Separators, leading zeros, letter case and trailing zeros do not count. An empty string and a
  // string of only separators both give no tokens, so they equal "0".
  const Ordered cases[] = {
      {"1.0", "1.0.0"},   {"1.0", "v1.0"}, {"01.002", "1.2"}, {"1.2", "1_2"},
      {"2.0B1", "2.0b1"}, {"", "0"},       {"...", ""},       {" 1.2 ", "1.2"},
  };
  for (const auto& [a, b] : cases) {
    SCOPED_TRACE(std::string(a) + " == " + b);
    EXPECT_TRUE(compareVersions(a, b) == 0);
    EXPECT_TRUE(compareVersions(b, a) == 0);
  }
}

TEST(IsUsableVersion, WantsShortPrintableTextWithADigit) {
  EXPECT_TRUE(isUsableVersion("1.4.2"));
  EXPECT_TRUE(isUsableVersion("v2 (build 7)"));
  for (const std::string& odd :
       {std::string(), std::string("latest"), std::string(65, '1'), std::string("1.0\n"), std::string("1\0", 2)}) {
    SCOPED_TRACE(odd);
    EXPECT_FALSE(isUsableVersion(odd));
  }
}

}  // namespace

}  // namespace orvane::update_framework
