// Tells a well-formed UTF-8 sequence from an ill-formed one, and where either ends.
#include "common/utf8_sequence.h"

namespace orvane::common {

namespace {

// The bounds of the second byte of a well-formed sequence for each lead byte (the rest are
// 0x80 to 0xBF), and the sequence's length; 0 for a byte that cannot start one.
struct Lead {
  std::size_t length;
  unsigned char low, high;
};

Lead leadOf(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  return {0, 0, 0};
}

}  // namespace

UTF8Sequence utf8SequenceAt(std::string_view bytes, std::size_t i) {
  const Lead lead = leadOf(static_cast<unsigned char>(bytes[i]));
  std::size_t end = i + 1;  // past the longest well-formed start seen
  if (lead.length != 0 && end < bytes.size()) {
    const auto second = static_cast<unsigned char>(bytes[end]);
    if (second >= lead.low && second <= lead.high) {
      ++end;
      while (end < i + lead.length && end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) {
        ++end;
      }
    }
  }
  return {lead.length != 0 && end == i + lead.length, end};
}

char32_t utf8CodePoint(std::string_view bytes, std::size_t i, std::size_t end) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  const std::size_t length = end - i;
  char32_t c = length == 1 ? lead : lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (std::size_t k = i + 1; k < end; ++k) c = (c << 6) | (static_cast<unsigned char>(bytes[k]) & 0x3F);
  return c;
}

}  // namespace orvane::common
