// Writes and reads the exact copies of texts and instants that iCalendar cannot hold as given.
#include "platform/linux/calendar/ical/exact_copies.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include <glib.h>
#include <locale.h>
#include <stdlib.h>

#include "platform/linux/calendar/ical/content_lines.h"
#include "platform/linux/support/glib_handles.h"

using namespace orvane::linux_support;

namespace orvane::calendar_ical {

namespace {

// The white space that libical's parser drops from both ends of a value: that of isspace, but
// the line feed, which is written escaped.
constexpr std::string_view kLostAtEnds = " \t\v\f\r";

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(kLostAtEnds);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kLostAtEnds) - first + 1);
}

std::string exactName(icalproperty_kind kind) { return std::string(kExactPrefix) + icalproperty_kind_to_string(kind); }

void addCopy(icalcomponent* component, icalproperty_kind kind, const std::string& value) {
  icalproperty* exact = icalproperty_new_x(value.c_str());
  icalproperty_set_x_name(exact, exactName(kind).c_str());
  icalcomponent_add_property(component, exact);
}

/// The text that a reader of the file gets back from `property` as libical writes it.
std::optional<std::string> readBack(icalproperty* property) {
  UnfoldedLines lines(icalproperty_as_ical_string(property));
  const auto line = lines.next();
  const auto content = line ? splitContentLine(*line) : std::nullopt;
  if (!content) return std::nullopt;
  return unescapedText(content->value);
}

/// What the visible value of `text` reads as when libical writes it.
std::string visibleForm(const std::string& text) {
  icalproperty* property = icalproperty_new(ICAL_DESCRIPTION_PROPERTY);
  icalproperty_set_value(property, icalvalue_new_text(text.c_str()));
  std::string visible = readBack(property).value_or("");
  icalproperty_free(property);
  return visible;
}

/// The whole of `text` as a decimal number, as std::from_chars reads one (no white space, no
/// plus sign, no hexadecimal, infinity or NaN), in the "C" locale whatever the user's: libc++
/// has no std::from_chars for floating point before LLVM 20.
std::optional<double> readDecimal(const char* text) {
  const std::string_view digits(text);
  if (digits.empty() || digits.front() == '+' || digits.find_first_not_of("0123456789.eE+-") != digits.npos) {
    return std::nullopt;
  }
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char* end = nullptr;
  const double value = strtod_l(text, &end, cLocale);
  if (end != text + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

void addTextProperty(icalcomponent* component, icalproperty_kind kind, const std::string& text) {
  icalproperty* property = icalproperty_new(kind);
  icalproperty_set_value(property, icalvalue_new_text(text.c_str()));
  icalcomponent_add_property(component, property);
  if (trimmed(text).size() == text.size() && readBack(property) == text) return;
  const GMemoryPtr<gchar> encoded(g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size()));
  addCopy(component, kind, encoded.get());
}

std::optional<std::string> exactText(std::optional<std::string> visible, std::optional<std::string_view> copy) {
  if (!copy) return visible;
  const std::string encoded(*copy);  // the decoder reads up to a NUL
  gsize length = 0;
  const GMemoryPtr<guchar> decoded(g_base64_decode(encoded.c_str(), &length));
  std::string text(reinterpret_cast<const char*>(decoded.get()), length);
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return visible;
  // The copy agrees when the visible value is what was written beside it, give or take the white
  // space at the ends that other programs drop.
  const std::string_view shown = visible ? trimmed(*visible) : std::string_view();
  if (trimmed(text) != shown && trimmed(visibleForm(text)) != shown) return visible;
  return text;
}

void addExactInstant(icalcomponent* component, icalproperty_kind kind, double seconds) {
  if (!std::isfinite(seconds) || seconds == std::round(seconds)) return;
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, seconds);  // the shortest that reads back the same
  addCopy(component, kind, std::string(text, written.ptr));
}

std::optional<double> exactInstantOf(icalcomponent* component, icalproperty_kind kind, double visible) {
  const std::string name = exactName(kind);
  for (icalproperty* x = icalcomponent_get_first_property(component, ICAL_X_PROPERTY); x;
       x = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
    const char* xName = icalproperty_get_x_name(x);
    if (!xName || name != xName) continue;
    const char* value = icalproperty_get_x(x);
    if (!value) return std::nullopt;
    const auto seconds = readDecimal(value);
    if (!seconds || !std::isfinite(*seconds)) return std::nullopt;
    if (std::round(*seconds) != visible) return std::nullopt;
    return seconds;
  }
  return std::nullopt;
}

}  // namespace orvane::calendar_ical
