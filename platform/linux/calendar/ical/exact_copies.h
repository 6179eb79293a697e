#pragma once

// Exact copies of what iCalendar cannot hold as given. Texts: libical drops some control
// characters when it writes a value, and other programs that use it drop the white space at both
// ends when they read one, so such a text is also written, base64-encoded, in an
// X-ORVANE-EXACT-<PROPERTY> property. Instants: DTSTART and DTEND hold whole seconds, so an
// instant with a fraction is also written, in decimal seconds, in X-ORVANE-EXACT-DTSTART or
// -DTEND. A copy is used only while it still agrees with the visible value, so an edit made by
// another program wins.

#include <optional>
#include <string>
#include <string_view>

#include <libical/ical.h>

namespace orvane::calendar_ical {

inline constexpr std::string_view kExactPrefix = "X-ORVANE-EXACT-";

/// Adds the text property `kind` (SUMMARY, LOCATION, DESCRIPTION) holding `text` to `component`,
/// and its exact copy where the written value would not give the text back.
void addTextProperty(icalcomponent* component, icalproperty_kind kind, const std::string& text);

/// The text that a reader shows: the exact copy (the base64 value of X-ORVANE-EXACT-<PROPERTY>)
/// while it agrees with the visible value, that is while the visible value is what was written
/// for the copy, once the white space at the ends is set aside; else the visible value (none
/// when the property is absent).
std::optional<std::string> exactText(std::optional<std::string> visible, std::optional<std::string_view> copy);

/// Adds the exact copy of the instant `seconds` of the DATE-TIME property `kind` (DTSTART, DTEND),
/// whose visible value holds it rounded to the second, when `seconds` has a fraction.
void addExactInstant(icalcomponent* component, icalproperty_kind kind, double seconds);

/// The exact instant of the DATE-TIME property `kind` of `component`, whose visible value is
/// `visible` seconds since the epoch (a whole number in UTC): the copy while it rounds to
/// `visible`, else none.
std::optional<double> exactInstantOf(icalcomponent* component, icalproperty_kind kind, double visible);

}  // namespace orvane::calendar_ical
