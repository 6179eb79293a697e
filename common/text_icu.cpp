// The text back end over ICU.
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "common/text_back_end.h"

namespace orvane::common {

namespace {

// The result is UTF-16 and its length is an int32_t, so this holds only for texts shorter than
// 2^31 bytes.
icu::UnicodeString fromUTF8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string unicodeLowercased(std::string_view text) {
  icu::UnicodeString s = fromUTF8(text);
  s.toLower(icu::Locale::getRoot());
  return toUTF8(s);
}

std::string unicodeWhitespaceCollapsed(std::string_view text) {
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
  // On any ICU failure the input comes back as it was, never a partial result.
  return U_FAILURE(status) ? std::string(text) : toUTF8(result);
}

std::string unicodeNFC(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU owns the NFC instance, so it is used here and never deleted.
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(text);
  const icu::UnicodeString result = nfc->normalize(fromUTF8(text), status);
  return U_FAILURE(status) ? std::string(text) : toUTF8(result);
}

std::string unicodeCharacterPrefix(std::string_view text, std::size_t count) {
  thread_local const std::unique_ptr<icu::BreakIterator> characters = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(iterator) : nullptr;
  }();
  if (!characters) return std::string(text);
  const icu::UnicodeString s = fromUTF8(text);
  characters->setText(s);
  // first() is 0, and each next() moves one extended grapheme cluster, measured in UTF-16 units;
  // for "a" and two thumbs with count 2 the boundaries are 1 and 5, so the prefix is five units,
  // "a" and one thumb. With count 0 the boundary stays 0 and the result is empty, and reaching
  // DONE early means the text has no more than count clusters.
  int32_t boundary = characters->first();
  for (std::size_t i = 0; i < count; ++i) {
    const int32_t next = characters->next();
    if (next == icu::BreakIterator::DONE) return std::string(text);
    boundary = next;
  }
  return toUTF8(icu::UnicodeString(s, 0, boundary));
}

}  // namespace orvane::common
