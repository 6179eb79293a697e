#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::common {

// What a text back end (ICU on Linux, Foundation on macOS) does for text.h. common/text.cpp
// handles ASCII texts itself, and trims every text itself, and hands every other text here;
// inputs are valid UTF-8.

/// The default lowercase mapping, whatever the user's locale.
std::string unicodeLowercased(std::string_view text);

/// Every match of `\s+` replaced by one U+0020.
std::string unicodeWhitespaceCollapsed(std::string_view text);

/// Normalization Form C.
std::string unicodeNFC(std::string_view text);

/// The first `count` extended grapheme clusters, or the whole text (Foundation's composed
/// sequences with the rules of common/grapheme_clusters.h).
std::string unicodeCharacterPrefix(std::string_view text, std::size_t count);

}  // namespace orvane::common
