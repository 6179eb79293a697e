#include "common/text.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

icu::UnicodeString fromUTF8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool isWhitespaceOrNewline(UChar32 c) {
  if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
  const int8_t type = u_charType(c);
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

}  // namespace

std::string trimWhitespaceAndNewlines(std::string_view text) {
  const icu::UnicodeString s = fromUTF8(text);
  int32_t begin = 0;
  int32_t end = s.length();
  while (begin < end && isWhitespaceOrNewline(s.char32At(begin))) begin = s.moveIndex32(begin, 1);
  while (end > begin) {
    const int32_t previous = s.moveIndex32(end, -1);
    if (!isWhitespaceOrNewline(s.char32At(previous))) break;
    end = previous;
  }
  return toUTF8(icu::UnicodeString(s, begin, end - begin));
}

std::string lowercased(std::string_view text) {
  icu::UnicodeString s = fromUTF8(text);
  s.toLower(icu::Locale::getRoot());
  return toUTF8(s);
}

std::string collapseWhitespace(std::string_view text) {
  static const std::unique_ptr<icu::RegexPattern> pattern = [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    return std::unique_ptr<icu::RegexPattern>(
        icu::RegexPattern::compile(u"\\s+", parseError, status));
  }();
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString input = fromUTF8(text);
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  if (U_FAILURE(status)) return std::string(text);
  const icu::UnicodeString result = matcher->replaceAll(u" ", status);
  return U_FAILURE(status) ? std::string(text) : toUTF8(result);
}

std::string normalizedNFC(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(text);
  const icu::UnicodeString result = nfc->normalize(fromUTF8(text), status);
  return U_FAILURE(status) ? std::string(text) : toUTF8(result);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  return a == b || normalizedNFC(a) == normalizedNFC(b);
}

std::string prefixCharacters(std::string_view text, std::size_t count) {
  // No text of at most `count` bytes can hold more than `count` characters.
  if (text.size() <= count) return std::string(text);
  const icu::UnicodeString s = fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return std::string(text);
  characters->setText(s);
  int32_t boundary = characters->first();
  for (std::size_t i = 0; i < count; ++i) {
    const int32_t next = characters->next();
    if (next == icu::BreakIterator::DONE) return std::string(text);
    boundary = next;
  }
  return toUTF8(icu::UnicodeString(s, 0, boundary));
}
