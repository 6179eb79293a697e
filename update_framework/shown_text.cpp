// Makes texts from a feed or a server fit to show the user on one line.
#include "update_framework/shown_text.h"

#include <cstdint>
#include <optional>

namespace orvane::update_framework {

namespace {

// The characters of general category Cf (format), Unicode 15.
constexpr char32_t kFormatRanges[][2] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

bool isFormatControl(char32_t c) {
  for (const auto& [first, last] : kFormatRanges) {
    if (c >= first && c <= last) return true;
  }
  return false;
}

bool breaksTheLine(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

// The code point at the start of `text` and its length in bytes; none for an invalid sequence
// (overlong, a surrogate, beyond U+10FFFF, cut short).
std::optional<std::pair<char32_t, size_t>> decodeOne(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return std::pair{char32_t{lead}, size_t{1}};
  // The lead byte gives the length, its own bits of the code point and the smallest code point
  // that needs this length.
  struct Form {
    unsigned char first, last, bits;
    size_t length;
    char32_t smallest;
  };
  constexpr Form kForms[] = {{0xC2, 0xDF, 0x1F, 2, 0x80}, {0xE0, 0xEF, 0x0F, 3, 0x800}, {0xF0, 0xF4, 0x07, 4, 0x10000}};
  const Form* form = nullptr;
  for (const Form& candidate : kForms) {
    if (lead >= candidate.first && lead <= candidate.last) form = &candidate;
  }
  if (form == nullptr) return std::nullopt;
  const size_t length = form->length;
  char32_t c = lead & form->bits;
  if (text.size() < length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3Fu);
  }
  if (c < form->smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return std::pair{c, length};
}

}  // namespace

std::string shownText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const auto decoded = decodeOne(text);
    if (!decoded) {
      shown += "\xEF\xBF\xBD";  // U+FFFD
      text.remove_prefix(1);
      continue;
    }
    const auto [c, length] = *decoded;
    if (breaksTheLine(c)) {
      shown += ' ';
    } else if (!isFormatControl(c)) {
      shown += text.substr(0, length);
    }
    text.remove_prefix(length);
  }
  return shown;
}

}  // namespace orvane::update_framework
