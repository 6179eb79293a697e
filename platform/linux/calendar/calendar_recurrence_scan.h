#pragma once

// A look at the raw text of an .ics file that tells, without parsing it, whether any of its
// events may recur: a file that cannot has the same occurrences whatever the window.

#include <string_view>

/// False only when no event of the text can recur or override an occurrence: no RRULE, RDATE,
/// EXRULE, EXDATE or RECURRENCE-ID anywhere, in any letter case and across folded lines, except
/// RRULE and RDATE lines directly inside STANDARD and DAYLIGHT blocks (a VTIMEZONE's rules,
/// which belong to no event). Anything that the line structure leaves in doubt counts as
/// "may recur".
bool mayHoldRecurrence(std::string_view icsText);
