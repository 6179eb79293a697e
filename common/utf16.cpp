// UTF-8 to UTF-16 and back, code point for code point.
#include "common/utf16.h"

#include "common/utf8_sequence.h"

namespace orvane::common {

namespace {

// The UTF-16 ranges of high (leading) and low (trailing) surrogates.
bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Encoding is by range: one byte up to 0x7F, two up to 0x7FF, three up to 0xFFFF, four above that;
// U+00E9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
void appendUTF8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::optional<std::u16string> utf16FromUTF8(std::string_view text) {
  std::u16string out;
  // A code point never takes more UTF-16 units than UTF-8 bytes, so the byte count is enough
  // capacity.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    const UTF8Sequence sequence = utf8SequenceAt(text, i);
    // A single ill-formed sequence anywhere makes the whole result none.
    if (!sequence.wellFormed) return std::nullopt;
    const char32_t c = utf8CodePoint(text, i, sequence.end);
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      // Code points above 0xFFFF become a pair: for U+1F44D, 0xF44D >> 10 = 0x3D gives 0xD83D, and
      // 0xF44D & 0x3FF = 0x4D gives 0xDC4D.
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
    i = sequence.end;
  }
  return out;
}

UTF16CodePoint utf16CodePointAt(std::u16string_view units, std::size_t at) {
  const char32_t unit = units[at];
  // A high surrogate without a low one after it, and any low surrogate on its own, comes back as
  // itself with width 1; utf8FromUTF16 then writes U+FFFD for it.
  if (isHighSurrogate(unit) && at + 1 < units.size() && isLowSurrogate(units[at + 1])) {
    return {0x10000 + ((unit - 0xD800) << 10) + (units[at + 1] - 0xDC00), 2};
  }
  return {unit, 1};
}

std::string utf8FromUTF16(std::u16string_view units) {
  std::string out;
  // Each unit yields at least one byte, so this is a lower bound on the size.
  out.reserve(units.size());
  for (std::size_t at = 0; at < units.size();) {
    const UTF16CodePoint c = utf16CodePointAt(units, at);
    appendUTF8(out, isHighSurrogate(c.value) || isLowSurrogate(c.value) ? U'\uFFFD' : c.value);
    at += c.width;
  }
  return out;
}

}  // namespace orvane::common
