/*
 * Keeps the white space at both ends of a text property through libical. addTextProperty writes
 * the value, plus a base64 copy in an X property named from the prefix and the property kind
 * whenever trimming would change the text. restoreExactTexts decodes those copies and puts each
 * one back, but only while the parsed value still equals the copy once trimmed. Both sides trim
 * through asParsed, so writer and reader agree on what the parser loses.
 */
#include "platform/linux/calendar/calendar_text_ical.h"

#include <memory>
#include <string_view>
#include <vector>

#include <glib.h>

#include "platform/linux/support/glib_handles.h"

namespace {

constexpr std::string_view kExactPrefix = "X-ORVANE-EXACT-";
// What libical's parser trims from both ends of a written value: the white space of isspace,
// but a line feed, which is written escaped.
constexpr std::string_view kLostAtEnds = " \t\v\f\r";

// Cuts the kLostAtEnds characters from both ends, so " a\t" gives "a". A text of those characters
// only gives an empty view.
std::string_view asParsed(std::string_view text) {
  const auto first = text.find_first_not_of(kLostAtEnds);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kLostAtEnds) - first + 1);
}

}  // namespace

void addTextProperty(icalcomponent* component, icalproperty_kind kind, const std::string& text) {
  const std::string_view core = asParsed(text);
  if (!core.empty()) {
    icalproperty* property = icalproperty_new(kind);
    icalproperty_set_value(property, icalvalue_new_text(text.c_str()));
    icalcomponent_add_property(component, property);
  }
  // A copy is written only when trimming lost something: "x\n" keeps its length, because a line
  // feed is not in kLostAtEnds.
  if (core.size() == text.size()) return;
  const GMemoryPtr<gchar> encoded(
      g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size()));
  icalproperty* exact = icalproperty_new_x(encoded.get());
  icalproperty_set_x_name(exact, (std::string(kExactPrefix) + icalproperty_kind_to_string(kind)).c_str());
  icalcomponent_add_property(component, exact);
}

void restoreExactTexts(icalcomponent* component) {
  // Copies are only gathered here and applied in a second pass, so no property is added while the
  // walk over the X properties is still running.
  std::vector<std::pair<icalproperty_kind, std::string>> exactTexts;
  for (icalproperty* x = icalcomponent_get_first_property(component, ICAL_X_PROPERTY); x != nullptr;
       x = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
    const char* name = icalproperty_get_x_name(x);
    const char* value = icalproperty_get_x(x);
    if (name == nullptr || value == nullptr || std::string_view(name).substr(0, kExactPrefix.size()) != kExactPrefix) {
      continue;
    }
    const icalproperty_kind kind = icalproperty_string_to_kind(name + kExactPrefix.size());
    if (kind == ICAL_NO_PROPERTY || kind == ICAL_X_PROPERTY || icalproperty_kind_to_value_kind(kind) != ICAL_TEXT_VALUE) {
      continue;
    }
    gsize length = 0;
    const GMemoryPtr<guchar> decoded(g_base64_decode(value, &length));
    std::string text(reinterpret_cast<const char*>(decoded.get()), length);
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
      exactTexts.emplace_back(kind, std::move(text));
    }
  }
  for (const auto& [kind, text] : exactTexts) {
    icalproperty* property = icalcomponent_get_first_property(component, kind);
    const icalvalue* value = property ? icalproperty_get_value(property) : nullptr;
    const char* current = value ? icalvalue_get_text(value) : nullptr;
    // The copy wins only if the current value, or "" when there is none, equals the copy trimmed.
    // A copy of white space only trims to "" and so creates the missing property below.
    if (std::string_view(current ? current : "") != asParsed(text)) continue;
    if (property == nullptr) {
      property = icalproperty_new(kind);
      icalcomponent_add_property(component, property);
    }
    icalproperty_set_value(property, icalvalue_new_text(text.c_str()));
  }
}
