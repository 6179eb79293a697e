/*
 * Round-trip tests for the exact-text copies: each text goes through addTextProperty and libical's
 * writer, then through libical's parser and restoreExactTexts. Other tests check when a copy is
 * written and how edited, broken or misplaced copies are handled.
 */
#include "platform/linux/calendar/calendar_text_ical.h"
#include "platform/linux/calendar/ical_ptr.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string written(const std::string& summary) {
  const IcalComponentPtr vevent(icalcomponent_new(ICAL_VEVENT_COMPONENT));
  addTextProperty(vevent.get(), ICAL_SUMMARY_PROPERTY, summary);
  return icalcomponent_as_ical_string(vevent.get());
}

// Gives nullopt when the parsed VEVENT has no SUMMARY at all.
std::optional<std::string> readBack(const std::string& text) {
  const IcalComponentPtr vevent(icalparser_parse_string(text.c_str()));
  restoreExactTexts(vevent.get());
  const char* summary = icalcomponent_get_summary(vevent.get());
  return summary ? std::optional<std::string>(summary) : std::nullopt;
}

TEST(ExactText, WhiteSpaceAtTheEndsSurvivesLibical) {
  for (const std::string& text : std::vector<std::string>{"   ", " a ", "\tb", "c\t", "x\n ", "\n", "\v\f", "plain", "in  side",
                                 " \xF0\x9F\x98\x80 ", std::string(200, ' ') + "long"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(readBack(written(text)), text);
  }
}

TEST(ExactText, OnlyTextsThatNeedItCarryACopy) {
  EXPECT_EQ(written("plain").find("X-ORVANE-EXACT"), std::string::npos);
  EXPECT_EQ(written("ends\n").find("X-ORVANE-EXACT"), std::string::npos);
  EXPECT_NE(written(" padded").find("X-ORVANE-EXACT-SUMMARY:"), std::string::npos);
  EXPECT_EQ(written("  ").find("\nSUMMARY"), std::string::npos);  // libical refuses an empty value
}

TEST(ExactText, AnEditOrABrokenCopyLeavesTheValueAsParsed) {
  const auto file = [](const std::string& lines) { return "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n"; };
  const std::string copy = "X-ORVANE-EXACT-SUMMARY:IFRlYW0g\r\n";  // " Team "
  EXPECT_EQ(readBack(file("SUMMARY: Team \r\n" + copy)), " Team ");
  EXPECT_EQ(readBack(file("SUMMARY:Meeting\r\n" + copy)), "Meeting");
  // With no SUMMARY, the trimmed copy "Team" does not match the empty current value, so nothing is
  // created.
  EXPECT_EQ(readBack(file(copy)), std::nullopt);
  EXPECT_EQ(readBack(file("SUMMARY:Team\r\nX-ORVANE-EXACT-SUMMARY:/w==\r\n")), "Team");  // not UTF-8
  // DTSTART is not a text-valued kind, so its copy is skipped.
  EXPECT_EQ(readBack(file("SUMMARY:Team\r\nX-ORVANE-EXACT-DTSTART:IFRlYW0g\r\n")), "Team");
  // White space only: no SUMMARY was written, so the copy makes the property.
  EXPECT_EQ(readBack(written("\t")), "\t");
}

}  // namespace
