// Tests that texts shown to the user can neither reorder nor hide what surrounds them.
#include <gtest/gtest.h>

#include "update_framework/shown_text.h"

namespace orvane::update_framework {

namespace {

TEST(ShownText, DropsFormatControlsAndKeepsOneLineOfValidText) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"Orvane 2.0", "Orvane 2.0"},
      {"Édition 2 — 東京 🎉", "Édition 2 — 東京 🎉"},
      {"2.0\u202e1.9", "2.01.9"},                                  // right-to-left override
      {"\u2066\u2067\u2068x\u2069\u202a\u202b\u202c\u202d", "x"},  // isolates and embeddings
      {"a\u200bb\u200dc\u200e\u200f\ufeffd\u00ad", "abcd"},        // zero-width, marks, BOM, soft hyphen
      {"tag\U000E0041\U000E007F", "tag"},
      {"line\nbreak\u2028and\u2029more\xc2\x85", "line break and more "},
      {"\x1b[31mred", " [31mred"},
      {"\xff\xc0\x80\xed\xa0\x80\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut \xe2\x80", "cut \uFFFD\uFFFD"},
  };
  for (const auto& [text, shown] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(shownText(text), shown);
  }
}

}  // namespace

}  // namespace orvane::update_framework
