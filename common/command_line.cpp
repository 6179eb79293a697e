// Decodes the command-line words as UTF-8, replacing what is not.
#include "common/command_line.h"

#include <cstddef>

namespace orvane::common {

namespace {

// The bounds of the second byte of a well-formed sequence for each lead byte (the rest are
// 0x80 to 0xBF), and the sequence's length; 0 for a byte that cannot start one. This is the
// table of well-formed UTF-8 of the Unicode Standard (section 3.9), which excludes overlong
// forms, surrogates and values above U+10FFFF.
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

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string decodeUTF8Lossy(std::string_view bytes) {
  // Each maximal subpart of an ill-formed sequence becomes one U+FFFD (the Unicode Standard's
  // recommended practice, which ICU follows as well).
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      out.push_back(bytes[i++]);
      continue;
    }
    const Lead lead = leadOf(byte);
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
    if (lead.length != 0 && end == i + lead.length) {
      out.append(bytes.substr(i, lead.length));
    } else {
      out.append(kReplacement);
    }
    i = end;
  }
  return out;
}

std::vector<std::string> commandLineWords(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.push_back(decodeUTF8Lossy(argv[i]));
  return words;
}

}  // namespace orvane::common
