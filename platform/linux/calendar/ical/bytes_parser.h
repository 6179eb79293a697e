#pragma once

// What libical is given of a calendar file, and its parse. The file's own lines are read first:
// the texts (SUMMARY, LOCATION, DESCRIPTION and their exact copies) are taken from them as
// written, and libical gets only the components and properties that the agenda reads, one
// content line at a time. So libical never trims a text, never sees what it would spend time or
// memory on for nothing, and keeps every value of an EXDATE or RDATE line, which are given to it
// one value per line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <libical/ical.h>

#include "platform/linux/calendar/ical/file_budget.h"
#include "platform/linux/calendar/ical/ical_ptr.h"

namespace orvane::calendar_ical {

/// The texts of one VEVENT as the file holds them, as valid UTF-8.
struct EventTexts {
  std::optional<std::string> summary;
  std::optional<std::string> location;
  std::optional<std::string> description;
};

struct ParsedCalendar {
  IcalComponentPtr root;          // a VCALENDAR, a lone VEVENT, or an XROOT of VCALENDARs
  std::vector<EventTexts> texts;  // of each VEVENT, found with textsOf
};

/// Parses the text of a calendar file. None when the file is refused: components nested deeper
/// than real calendars nest them, a line for libical longer than any real one, time zones whose
/// expansion would cost more than the budget, or the budget spent while parsing.
std::optional<ParsedCalendar> parseCalendarBytes(std::string_view text, FileBudget& budget);

/// The texts of a VEVENT of `parsed`.
const EventTexts& textsOf(const ParsedCalendar& parsed, icalcomponent* vevent);

}  // namespace orvane::calendar_ical
