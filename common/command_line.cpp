#include "common/command_line.h"

#include <unicode/unistr.h>

std::string decodeUTF8Lossy(std::string_view bytes) {
  // ICU substitutes U+FFFD for each ill-formed sequence (maximal subpart practice).
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size()))).toUTF8String(out);
  return out;
}

std::vector<std::string> commandLineWords(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.push_back(decodeUTF8Lossy(argv[i]));
  return words;
}
