#include "common/text.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

icu::UnicodeString fromUTF8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool isASCII(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The ASCII members of the white space sets: U+0009 to U+000D and U+0020 are both the trimmed
// characters and what `\s` matches (ICU's White_Space property); no other ASCII character is.
bool isASCIISpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isWhitespaceOrNewline(UChar32 c) {
  if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
  const int8_t type = u_charType(c);
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

}  // namespace

std::string trimWhitespaceAndNewlines(std::string_view text) {
  if (isASCII(text)) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isASCIISpace(text[begin])) ++begin;
    while (end > begin && isASCIISpace(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
  }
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
  if (isASCII(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  icu::UnicodeString s = fromUTF8(text);
  s.toLower(icu::Locale::getRoot());
  return toUTF8(s);
}

std::string collapseWhitespace(std::string_view text) {
  if (isASCII(text)) {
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
  // The compiled pattern and one matcher serve every call on the thread.
  thread_local const std::unique_ptr<icu::RegexMatcher> matcher = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> compiled(new icu::RegexMatcher(u"\\s+", 0, status));
    return U_SUCCESS(status) ? std::move(compiled) : nullptr;
  }();
  if (!matcher) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString input = fromUTF8(text);
  matcher->reset(input);
  const icu::UnicodeString result = matcher->replaceAll(u" ", status);
  return U_FAILURE(status) ? std::string(text) : toUTF8(result);
}

std::string normalizedNFC(std::string_view text) {
  if (isASCII(text)) return std::string(text);  // ASCII is in every normalization form
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(text);
  const icu::UnicodeString result = nfc->normalize(fromUTF8(text), status);
  return U_FAILURE(status) ? std::string(text) : toUTF8(result);
}

bool canonicallyEqual(std::string_view a, std::string_view b) { return a == b || normalizedNFC(a) == normalizedNFC(b); }

std::string prefixCharacters(std::string_view text, std::size_t count) {
  // No text of at most `count` bytes can hold more than `count` characters.
  if (text.size() <= count) return std::string(text);
  if (isASCII(text)) {
    // In ASCII every byte is a character of its own, but for CR LF, which is one.
    std::size_t end = 0;
    for (std::size_t n = 0; n < count && end < text.size(); ++n) {
      end += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    }
    return std::string(text.substr(0, end));
  }
  thread_local const std::unique_ptr<icu::BreakIterator> characters = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(iterator) : nullptr;
  }();
  if (!characters) return std::string(text);
  const icu::UnicodeString s = fromUTF8(text);
  characters->setText(s);
  int32_t boundary = characters->first();
  for (std::size_t i = 0; i < count; ++i) {
    const int32_t next = characters->next();
    if (next == icu::BreakIterator::DONE) return std::string(text);
    boundary = next;
  }
  return toUTF8(icu::UnicodeString(s, 0, boundary));
}
