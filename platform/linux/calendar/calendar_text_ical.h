#pragma once

// Text values that keep their exact bytes through libical. Its parser drops the white space at
// both ends of a value (the text format has no escape for a space), so a text that begins or
// ends with white space is also written, base64-encoded, in an X-ORVANE-EXACT-<PROPERTY>
// property, and put back when the file is read. A text of white space only is written in that
// property alone, since libical refuses an empty value.

#include <string>

#include <libical/ical.h>

/// Adds the text property `kind` (SUMMARY, LOCATION, DESCRIPTION …) holding `text` to `component`.
void addTextProperty(icalcomponent* component, icalproperty_kind kind, const std::string& text);

/// Puts the exact texts back into `component`'s properties. A copy is used only while it still
/// matches the value with its ends trimmed, so an edit made by another program wins.
void restoreExactTexts(icalcomponent* component);
