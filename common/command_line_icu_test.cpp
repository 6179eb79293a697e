// The portable decoder against ICU's, the reference for it: both replace the same
// maximal subparts, for every sequence of up to two bytes and for every sequence of up to four
// bytes drawn from the values where the rules of well-formed UTF-8 change.
#include <gtest/gtest.h>

#include <string>

#include <unicode/unistr.h>

#include "common/command_line.h"

namespace orvane::common {
namespace {

std::string viaICU(const std::string& bytes) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size()))).toUTF8String(out);
  return out;
}

TEST(DecodeUTF8Lossy, AgreesWithICU) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string bytes{static_cast<char>(a), static_cast<char>(b)};
      ASSERT_EQ(decodeUTF8Lossy(bytes), viaICU(bytes)) << a << " " << b;
    }
  }
  const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  std::string bytes;
  const auto each = [&](auto& self, int depth) -> void {
    if (depth == 0) {
      ASSERT_EQ(decodeUTF8Lossy(bytes), viaICU(bytes));
      return;
    }
    for (const unsigned char e : edges) {
      bytes.push_back(static_cast<char>(e));
      self(self, depth - 1);
      bytes.pop_back();
      if (testing::Test::HasFatalFailure()) return;
    }
  };
  each(each, 3);
  each(each, 4);
}

}  // namespace
}  // namespace orvane::common
