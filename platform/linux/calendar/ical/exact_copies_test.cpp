// Tests of the exact copies: written where needed, read while they agree with the visible value.
#include "platform/linux/calendar/ical/bytes_parser.h"
#include "platform/linux/calendar/ical/exact_copies.h"
#include "platform/linux/calendar/ical/file_budget.h"
#include "platform/linux/calendar/ical/ical_ptr.h"

#include <chrono>
#include <clocale>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::calendar_ical {

namespace {

// Returns the VEVENT as libical writes it, including any X-ORVANE-EXACT-SUMMARY copy that
// addTextProperty put beside SUMMARY.
std::string written(const std::string& summary) {
  const IcalComponentPtr vevent(icalcomponent_new(ICAL_VEVENT_COMPONENT));
  addTextProperty(vevent.get(), ICAL_SUMMARY_PROPERTY, summary);
  return icalcomponent_as_ical_string(vevent.get());
}

// Parses under a budget of 1000 steps, 1000 occurrences and a ten-second deadline, and returns the
// SUMMARY a reader shows. A parse failure returns a marker string, so it matches neither an
// expected text nor none.
std::optional<std::string> readBack(const std::string& text) {
  FileBudget budget{1000, 1000, std::chrono::steady_clock::now() + std::chrono::seconds(10)};
  const auto parsed = parseCalendarBytes(text, budget);
  if (!parsed) return "<not parsed>";
  return textsOf(*parsed, parsed->root.get()).summary;
}

TEST(ExactText, TextsComeBackAsWritten) {
  // The cases cover white space at the ends, the vertical tab and form feed, a four-byte UTF-8
  // character, and the characters that TEXT escapes.
  for (const std::string& text :
       std::vector<std::string>{"   ", " a ", "\tb", "c\t", "x\n ", "\n", "\v\f", "a\fb", "plain", "in  side",
                                " \xF0\x9F\x98\x80 ", std::string(200, ' ') + "long", "a,b;c\\d"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(readBack(written(text)), text);
  }
}

TEST(ExactText, OnlyTextsThatNeedItCarryACopy) {
  EXPECT_EQ(written("plain").find("X-ORVANE-EXACT"), std::string::npos);
  // A trailing line feed is written as an escape, read back, and kept by trimming, so no copy is
  // needed.
  EXPECT_EQ(written("ends\n").find("X-ORVANE-EXACT"), std::string::npos);
  EXPECT_NE(written(" padded").find("X-ORVANE-EXACT-SUMMARY:"), std::string::npos);
  EXPECT_NE(written("a\fb").find("X-ORVANE-EXACT-SUMMARY:"), std::string::npos);  // libical drops the form feed
  EXPECT_NE(written("  ").find("\nSUMMARY:  \r"), std::string::npos);
}

TEST(ExactText, TheCopyCountsWhileItAgreesWithTheVisibleValue) {
  const auto file = [](const std::string& lines) { return "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n"; };
  const std::string copy = "X-ORVANE-EXACT-SUMMARY:IFRlYW0g\r\n";  // " Team "
  struct Case {
    const char* name;
    std::string lines;
    std::optional<std::string> title;
  };
  // The edited copy trims to "Team", which differs from "Meeting", so the visible value wins.
  // Without SUMMARY the shown value counts as empty: " Team " gives none, while a copy of two
  // spaces trims to empty and is used. "/w==" decodes to one byte that is not UTF-8.
  const Case cases[] = {
      {"visible as written", "SUMMARY: Team \r\n", " Team "},
      {"an empty title stays empty", "SUMMARY:\r\n", ""},
      {"no title", "DTSTART:20260101T000000Z\r\n", std::nullopt},
      {"copy agrees with the trimmed value", "SUMMARY:Team\r\n" + copy, " Team "},
      {"copy of an edited title", "SUMMARY:Meeting\r\n" + copy, "Meeting"},
      {"copy without its property", copy, std::nullopt},
      {"copy of white space without its property", "X-ORVANE-EXACT-SUMMARY:ICA=\r\n", "  "},
      {"copy that is not UTF-8", "SUMMARY:Team\r\nX-ORVANE-EXACT-SUMMARY:/w==\r\n", "Team"},
      {"copy of another property", "SUMMARY:Team\r\nX-ORVANE-EXACT-DTSTART:IFRlYW0g\r\n", "Team"},
      {"the first copy counts", "SUMMARY:Team\r\n" + copy + "X-ORVANE-EXACT-SUMMARY:VGVhbSAg\r\n", " Team "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readBack(file(c.lines)), c.title);
  }
}

TEST(ExactInstant, FractionsAreKeptBesideTheWholeSecond) {
  struct Case {
    double seconds;
    double visible;
    std::optional<double> read;
  };
  // -0.25 rounds to zero, so a visible 0 accepts its copy. 1797477356.7967 rounds to 1797477357,
  // so a visible 1797477356 rejects it.
  const Case cases[] = {
      {1797477356.7967, 1797477357, 1797477356.7967},
      {-0.25, 0, -0.25},
      {1797477356.7967, 1797477356, std::nullopt},  // the visible value was edited
      {1797477356, 1797477356, std::nullopt},       // a whole second needs no copy
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    const IcalComponentPtr vevent(icalcomponent_new(ICAL_VEVENT_COMPONENT));
    addExactInstant(vevent.get(), ICAL_DTSTART_PROPERTY, c.seconds);
    EXPECT_EQ(exactInstantOf(vevent.get(), ICAL_DTSTART_PROPERTY, c.visible), c.read);
    // The DTEND lookup finds nothing, because the copy's name ends in DTSTART.
    EXPECT_EQ(exactInstantOf(vevent.get(), ICAL_DTEND_PROPERTY, c.visible), std::nullopt);
  }
}

TEST(ExactInstant, OnlyAPlainDecimalCopyIsRead) {
  // Read in the "C" locale while the user's has a decimal comma.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // The name is copied because the next setlocale call may overwrite the string it returned.
  const std::string saved = previous ? previous : "C";
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 not installed";
  struct Case {
    const char* copy;
    std::optional<double> read;
  };
  // Only digits, ".", "e", "E", "+" and "-" pass, with no leading plus, and strtod must read the
  // whole text. So the comma, the space, the plus, the hexadecimal form, the trailing s, inf and
  // the empty text all give none.
  const Case cases[] = {
      {"1797477356.25", 1797477356.25},
      {"1.79747735625e9", 1797477356.25},
      {"-0.25", -0.25},
      {"1797477356,25", std::nullopt},
      {" 1797477356.25", std::nullopt},
      {"+1797477356.25", std::nullopt},
      {"0x1.ap+30", std::nullopt},
      {"1797477356.25s", std::nullopt},
      {"inf", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copy);
    const IcalComponentPtr vevent(icalcomponent_new(ICAL_VEVENT_COMPONENT));
    icalproperty* copy = icalproperty_new_x(c.copy);
    icalproperty_set_x_name(copy, "X-ORVANE-EXACT-DTSTART");
    icalcomponent_add_property(vevent.get(), copy);
    // The visible value is the rounded expected instant, so only the reading of the copy decides
    // the result.
    const double visible = c.read ? std::round(*c.read) : 1797477356;
    EXPECT_EQ(exactInstantOf(vevent.get(), ICAL_DTSTART_PROPERTY, visible), c.read);
  }
  // Restores the saved locale so that later tests read numbers as before.
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace

}  // namespace orvane::calendar_ical
