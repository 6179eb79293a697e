// Unicode text operations: ASCII texts here, the others through the platform's text back end.
#include "common/text.h"

#include "common/text_back_end.h"
#include "common/utf8_sequence.h"

namespace orvane::common {

namespace {

bool isASCII(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The ASCII members of the white space sets: U+0009 to U+000D and U+0020 are both the trimmed
// characters and what `\s` matches (the White_Space property); no other ASCII character is.
bool isASCIISpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The trimmed characters, the same on every system: general categories Zs, Zl and Zp, U+0009 to
// U+000D and U+0085, as ICU classifies them (a Linux test holds the list to ICU over every code
// point). Foundation's white space sets also hold U+200B ZERO WIDTH SPACE, which is Cf.
bool isTrimmed(char32_t c) {
  if (c < 0x80) return isASCIISpace(static_cast<char>(c));
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string trimWhitespaceAndNewlines(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end) {
    const std::size_t next =
        static_cast<unsigned char>(text[begin]) < 0x80 ? begin + 1 : utf8SequenceAt(text, begin).end;
    if (!isTrimmed(utf8CodePoint(text, begin, next))) break;
    begin = next;
  }
  while (end > begin) {
    std::size_t previous = end - 1;  // the input is valid UTF-8: step back over continuation bytes
    while (previous > begin && (static_cast<unsigned char>(text[previous]) & 0xC0) == 0x80) --previous;
    if (!isTrimmed(utf8CodePoint(text, previous, end))) break;
    end = previous;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string lowercased(std::string_view text) {
  if (!isASCII(text)) return unicodeLowercased(text);
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string collapseWhitespace(std::string_view text) {
  if (!isASCII(text)) return unicodeWhitespaceCollapsed(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (!isASCIISpace(text[i])) {
      out.push_back(text[i++]);
      continue;
    }
    out.push_back(' ');
    while (i < text.size() && isASCIISpace(text[i])) ++i;
  }
  return out;
}

std::string normalizedNFC(std::string_view text) {
  if (isASCII(text)) return std::string(text);  // ASCII is in every normalization form
  return unicodeNFC(text);
}

bool canonicallyEqual(std::string_view a, std::string_view b) { return a == b || normalizedNFC(a) == normalizedNFC(b); }

std::string prefixCharacters(std::string_view text, std::size_t count) {
  // No text of at most `count` bytes can hold more than `count` characters.
  if (text.size() <= count) return std::string(text);
  if (!isASCII(text)) return unicodeCharacterPrefix(text, count);
  // In ASCII every byte is a character of its own, but for CR LF, which is one.
  std::size_t end = 0;
  for (std::size_t n = 0; n < count && end < text.size(); ++n) {
    end += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
  }
  return std::string(text.substr(0, end));
}

}  // namespace orvane::common
