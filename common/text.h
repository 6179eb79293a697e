#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::common {

// Unicode text operations on UTF-8 texts. Inputs are valid UTF-8. ASCII texts are handled here;
// the others go to the platform's text back end (ICU on Linux, Foundation on macOS).

/// Removes leading and trailing white space and newlines: general categories Zs, Zl and Zp,
/// U+0009 to U+000D and U+0085.
std::string trimWhitespaceAndNewlines(std::string_view text);

/// The default Unicode lowercase mapping, the same whatever the user's locale.
std::string lowercased(std::string_view text);

/// Every run matched by the regular expression `\s+` replaced by one U+0020.
std::string collapseWhitespace(std::string_view text);

/// The text in Normalization Form C.
std::string normalizedNFC(std::string_view text);

/// Equality under canonical equivalence (NFC of both sides compared).
bool canonicallyEqual(std::string_view a, std::string_view b);

/// The first `count` user-perceived characters (extended grapheme clusters), or the whole text
/// when it has no more than that.
std::string prefixCharacters(std::string_view text, std::size_t count);

}  // namespace orvane::common
