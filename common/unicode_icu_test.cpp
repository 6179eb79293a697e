// The portable Unicode decisions held to ICU, whose answers the Linux back end gives and the
// macOS one must give too: the trimmed set, the cluster classes, the reading of TZ's names.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>

#include "common/grapheme_clusters.h"
#include "common/text.h"
#include "common/tz_variable.h"
#include "common/utf16.h"

namespace orvane::common {
namespace {

// ICU encodes the single code point as UTF-8.
std::string utf8Of(char32_t c) {
  std::string out;
  icu::UnicodeString(static_cast<UChar32>(c)).toUTF8String(out);
  return out;
}

// Surrogates are not scalar values and cannot occur in valid UTF-8, which text.h requires of every
// input.
bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Each code point is tried on both sides of "x", so both the leading and the trailing loop face
// it; the expected set is ICU's categories Zs, Zl and Zp plus U+0009 to U+000D and U+0085, and the
// first disagreement stops the test with its code point in hex.
TEST(UnicodeICUTest, TrimmingRemovesExactlyWhatICUCallsWhiteSpaceOrNewline) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (isSurrogate(c)) continue;
    const int8_t type = u_charType(static_cast<UChar32>(c));
    const bool icuSpace = (c >= 0x09 && c <= 0x0D) || c == 0x85 || type == U_SPACE_SEPARATOR ||
                          type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
    const std::string one = utf8Of(c);
    ASSERT_EQ(trimWhitespaceAndNewlines(one + "x" + one), icuSpace ? "x" : one + "x" + one)
        << std::hex << static_cast<uint32_t>(c);
  }
}

TEST(UnicodeICUTest, ClusterClassesAreICUs) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (isSurrogate(c)) continue;
    ClusterClass expected = ClusterClass::other;
    // Only CR, LF, Control and Prepend have classes of their own; every other break value,
    // including Extend, ZWJ and Regional_Indicator, must come out as other.
    switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
      case U_GCB_CR: expected = ClusterClass::cr; break;
      case U_GCB_LF: expected = ClusterClass::lf; break;
      case U_GCB_CONTROL: expected = ClusterClass::control; break;
      case U_GCB_PREPEND: expected = ClusterClass::prepend; break;
      default: break;
    }
    ASSERT_EQ(clusterClassOf(c), expected) << std::hex << static_cast<uint32_t>(c);
  }
}

// With ICU's clusters as the platform's sequences, the rules change nothing.
TEST(UnicodeICUTest, TheRulesAgreeWithICUsClusters) {
  const std::u16string texts[] = {
      u"a\r\n\u00e9\n\r\u0301\u200b\u0301b",
      u"\u0600\u06001\u0600\n\u0600\u00e9",
      u"\ufeff\U0001F44D\U0001F3FD\U0001F1E9\U0001F1EA\u1100\u1161\u11a8\u00ad\u0915\u094d\u0937",
      u"\U0001F468\u200D\U0001F469\u200D\U0001F467\U000111C2\u0915\u0903\r",
  };
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  ASSERT_TRUE(U_SUCCESS(status));
  for (const std::u16string& text : texts) {
    SCOPED_TRACE(utf8FromUTF16(text));
    // This constructor aliases the buffer without copying it, so it is valid only while `text`
    // lives, which covers this iteration.
    const icu::UnicodeString s(false, text.data(), static_cast<int32_t>(text.size()));
    characters->setText(s);
    std::vector<std::size_t> boundaries;
    // Every boundary after 0 is collected, so boundaries[k - 1] is where the k-th cluster ends.
    for (int32_t at = characters->next(); at != icu::BreakIterator::DONE; at = characters->next()) {
      boundaries.push_back(static_cast<std::size_t>(at));
    }
    // following() moves the shared iterator, which is harmless here because all the boundaries are
    // already collected; it hands clusterPrefixLength ICU's own next boundary, and the rules must
    // then change none of them.
    const auto icuSequenceEnd = [&](std::size_t at) {
      return static_cast<std::size_t>(characters->following(static_cast<int32_t>(at)));
    };
    for (std::size_t count = 1; count <= boundaries.size(); ++count) {
      EXPECT_EQ(clusterPrefixLength(text, count, icuSequenceEnd), boundaries[count - 1]) << count;
    }
  }
}

// The names that TZ reading maps keep the offsets ICU gives them, from 1997 (when Lisbon's came
// back to WET) to 2037.
TEST(UnicodeICUTest, TZNamesKeepICUsOffsets) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::StringEnumeration> ids(icu::TimeZone::createEnumeration(status));
  ASSERT_TRUE(U_SUCCESS(status));
  int mapped = 0;
  for (const char* id; (id = ids->next(nullptr, status)) != nullptr;) {
    const std::string name(id);
    const std::optional<std::string> zone = zoneNamedByTZ(name);
    // Only names that zoneNamedByTZ renames are checked; rejected names and names kept as they are
    // need no comparison.
    if (!zone || *zone == name) continue;
    ++mapped;
    SCOPED_TRACE(name + " as " + *zone);
    const std::unique_ptr<icu::TimeZone> icuZone(icu::TimeZone::createTimeZone(id));
    const std::unique_ptr<icu::TimeZone> ours(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*zone)));
    // The unknown zone here means ICU does not know the name the mapping gives.
    ASSERT_NE(*ours, icu::TimeZone::getUnknown());
    // The times are in milliseconds; steps of 30.5 days drift across the months, so standard and
    // summer time both get sampled, and raw plus DST is compared because two zones may split the
    // same total differently.
    for (double at = 852076800e3; at < 2145916800e3; at += 30.5 * 86400e3) {
      int32_t raw = 0, dst = 0, ourRaw = 0, ourDst = 0;
      icuZone->getOffset(at, false, raw, dst, status);
      ours->getOffset(at, false, ourRaw, ourDst, status);
      ASSERT_EQ(raw + dst, ourRaw + ourDst) << at / 1000;
    }
  }
  // At least 30 renamed names must have been checked, so an enumeration that finds almost none
  // cannot pass.
  EXPECT_GE(mapped, 30);
}

}  // namespace
}  // namespace orvane::common
