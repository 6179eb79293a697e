#pragma once

// A look at the raw text of an .ics file that tells, without parsing it, whether any of its
// events may recur: a file that cannot has the same occurrences whatever the window.

#include <string_view>

namespace orvane::calendar_index {

/// False only when no event of the text can recur or override an occurrence: no property named
/// RRULE, RDATE, EXRULE, EXDATE or RECURRENCE-ID (in any letter case, however folded or spaced)
/// except RRULE and RDATE lines directly inside STANDARD and DAYLIGHT blocks (a time zone's
/// rules, which belong to no event). Anything that the line structure leaves in doubt counts as
/// "may recur".
bool mayHoldRecurrence(std::string_view icsText);

}  // namespace orvane::calendar_index
