// Tests of the quick look: every way an event can recur is seen; a zone's rules are not.
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/calendar/index/recurrence_quick_look.h"

namespace orvane::calendar_index {

namespace {

// A time zone whose DAYLIGHT block holds an RRULE and whose STANDARD block holds an RDATE, each
// directly inside its block, so neither may count as recurrence; the second case expects false
// with it.
const std::string kZone =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nDTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19701025T030000\r\n"
    "RDATE:19701025T030000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// Wraps a body in a VCALENDAR with CR LF line ends; the body must end its own last line, since END
// follows directly.
std::string calendar(const std::string& body) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + body + "END:VCALENDAR\r\n";
}

// An event with UID and start; an empty argument gives a bare event, which the broken-zone cases
// use to place later lines outside any rules block.
std::string event(const std::string& lines) {
  return "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260310T100000Z\r\n" + lines + "END:VEVENT\r\n";
}

TEST(RecurrenceScan, FindsEveryWayAnEventCanRecur) {
  struct Case {
    const char* what;
    std::string text;
    bool mayRecur;
  };
  // The DESCRIPTION case expects false because only starts of logical lines are looked at and its
  // backslash-n is text, not a break; the lone carriage return case expects true because another
  // reader could end the line there.
  const Case cases[] = {
      {"a single event", calendar(event("SUMMARY:Lunch\r\n")), false},
      {"a single event with a time zone's rules", calendar(kZone + event("SUMMARY:Lunch\r\n")), false},
      {"LF line ends", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:x\nEND:VEVENT\nEND:VCALENDAR\n", false},
      {"RRULE", calendar(event("RRULE:FREQ=DAILY\r\n")), true},
      {"RDATE", calendar(event("RDATE:20260311T100000Z\r\n")), true},
      {"EXDATE alone", calendar(event("EXDATE:20260311T100000Z\r\n")), true},
      {"EXRULE", calendar(event("EXRULE:FREQ=DAILY\r\n")), true},
      {"an override", calendar(event("RECURRENCE-ID:20260310T100000Z\r\n")), true},
      {"lower case", calendar(event("rrule:FREQ=DAILY\r\n")), true},
      {"a name folded apart", calendar(event("RRU\r\n LE:FREQ=DAILY\r\n")), true},
      {"a name folded with a tab", calendar(event("RECURRENCE\r\n\t-ID:20260310T100000Z\r\n")), true},
      {"the names inside a text", calendar(event("DESCRIPTION:no rrule:FREQ=DAILY\\nRRULE:FREQ=DAILY\r\n")), false},
      {"a name with its letters spaced", calendar(event("R RULE:FREQ=DAILY\r\n")), true},
      {"a carriage return inside a line", calendar(event("SUMMARY:x\rRRULE:FREQ=DAILY\r\n")), true},
      {"rules of a zone after the zone ended early",
       calendar("BEGIN:VTIMEZONE\r\nBEGIN:DAYLIGHT\r\nEND:VTIMEZONE\r\nEND:DAYLIGHT\r\n" + event("") +
                "RRULE:FREQ=DAILY\r\n"),
       true},
      {"an event inside a zone's rules",
       calendar("BEGIN:DAYLIGHT\r\n" + event("RRULE:FREQ=DAILY\r\n") + "END:DAYLIGHT\r\n"), true},
      {"a BEGIN that is not one line", calendar("BEGIN;X=1:DAYLIGHT\r\nRRULE:FREQ=DAILY\r\nEND:DAYLIGHT\r\n"), true},
      {"an END folded into a zone's rule",
       calendar("BEGIN:DAYLIGHT\r\nRRULE:FREQ=YEARLY\r\n END:DAYLIGHT\r\n" + event("")), true},
      {"an unknown END that could close the zone",
       calendar("BEGIN:DAYLIGHT\r\nBEGINX:1\r\nBEGINX:2\r\nEND:DAYLIGHT\r\n" + event("ENDX:1\r\nRRULE:FREQ=DAILY\r\n")),
       true},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case's description, so a failing entry in the table can be
    // found.
    SCOPED_TRACE(c.what);
    // EXPECT rather than ASSERT lets the loop go on, so every failing case is reported in one run.
    EXPECT_EQ(mayHoldRecurrence(c.text), c.mayRecur);
  }
}

}  // namespace

}  // namespace orvane::calendar_index
