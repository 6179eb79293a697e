// Decodes the command-line words as UTF-8, replacing what is not.
#include "common/command_line.h"

#include <cstddef>

#include "common/utf8_sequence.h"

namespace orvane::common {

namespace {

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
    const UTF8Sequence sequence = utf8SequenceAt(bytes, i);
    out.append(sequence.wellFormed ? bytes.substr(i, sequence.end - i) : kReplacement);
    i = sequence.end;
  }
  return out;
}

std::vector<std::string> commandLineWords(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.push_back(decodeUTF8Lossy(argv[i]));
  return words;
}

}  // namespace orvane::common
