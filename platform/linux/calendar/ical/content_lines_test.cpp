// Tests of the content lines: unfolding, splitting into name, parameters and value, unescaping.
#include "platform/linux/calendar/ical/content_lines.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::calendar_ical {

namespace {

// Copies each line into a string, since the view that next() returns lives only until the
// following call.
std::vector<std::string> unfolded(std::string_view text) {
  std::vector<std::string> lines;
  UnfoldedLines reader(text);
  while (const auto line = reader.next()) lines.emplace_back(*line);
  return lines;
}

// Folding drops the break and one space or tab: in the second case "  two" keeps one space and the
// tab before "three" goes, giving "A:one twothree". A final line break ends a line but opens no
// empty one, so the empty-lines case gives three lines, not four.
TEST(ContentLines, Unfolding) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF and LF endings, a last line without one", "A:1\r\nB:2\nC:3", {"A:1", "B:2", "C:3"}},
      {"a fold drops the break and one space or tab", "A:one\r\n  two\r\n\tthree\r\nB:x", {"A:one twothree", "B:x"}},
      {"a fold inside a UTF-8 sequence joins it", "A:caf\xc3\r\n \xa9\r\n", {"A:caf\xc3\xa9"}},
      {"white space at the ends of a line stays", "A: x \r\n", {"A: x "}},
      {"empty lines are lines", "\r\n\nA:1\r\n", {"", "", "A:1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unfolded(c.text), c.lines);
  }
}

TEST(ContentLines, NameParametersAndValue) {
  struct Case {
    const char* line;
    bool valid;
    const char* name;
    const char* params;
    const char* value;
  };
  // The colon that ends the parameters is the first one outside quotes. In the LOCATION case the
  // quoted ALTREP holds ":" and ";", so the value is "Raum: 4". An unclosed quote leaves no such
  // colon, so that line is none.
  const Case cases[] = {
      {"SUMMARY:Team", true, "SUMMARY", "", "Team"},
      {"summary:", true, "summary", "", ""},
      {"DTSTART;TZID=Europe/Berlin:20260101T090000", true, "DTSTART", ";TZID=Europe/Berlin", "20260101T090000"},
      {"LOCATION;ALTREP=\"http://x:1/;a\";LANGUAGE=de:Raum: 4", true, "LOCATION",
       ";ALTREP=\"http://x:1/;a\";LANGUAGE=de", "Raum: 4"},
      {"X-A-1:v:w", true, "X-A-1", "", "v:w"},
      {"no colon", false, "", "", ""},
      {":value", false, "", "", ""},
      {"NAME;P=\"open:value", false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto line = splitContentLine(c.line);
    // ASSERT ends the whole test on a wrong validity, since the fields of a missing line cannot be
    // checked.
    ASSERT_EQ(line.has_value(), c.valid);
    if (!line) continue;
    EXPECT_EQ(line->name, c.name);
    EXPECT_EQ(line->params, c.params);
    EXPECT_EQ(line->value, c.value);
  }
  // The lowercase tzid is found by "TZID", and its quotes are dropped from the value.
  const auto line = splitContentLine("DTSTART;VALUE=DATE-TIME;tzid=\"Pacific Standard Time\";X=a;b:1");
  ASSERT_TRUE(line);
  EXPECT_EQ(parameterOf(line->params, "TZID"), "Pacific Standard Time");
  EXPECT_EQ(parameterOf(line->params, "VALUE"), "DATE-TIME");
  EXPECT_EQ(parameterOf(line->params, "RANGE"), std::nullopt);
}

TEST(ContentLines, TextEscapes) {
  struct Case {
    const char* written;
    const char* text;
  };
  // Escapes are read left to right, once. The fifth written value is backslash, backslash, n: an
  // escaped backslash followed by a plain n, which gives backslash and n, not a line feed.
  const Case cases[] = {
      {"a\\, b\\; c\\\\ d", "a, b; c\\ d"},
      {"one\\ntwo\\Nthree", "one\ntwo\nthree"},
      {"  both ends  ", "  both ends  "},
      {"\\t \\x \\", "\\t \\x \\"},  // not escapes: kept as written
      {"\\\\n", "\\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(unescapedText(c.written), c.text);
  }
}

}  // namespace

}  // namespace orvane::calendar_ical
