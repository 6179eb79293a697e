#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::common {

// UTF-8 and UTF-16, converted code point for code point: a U+FEFF at the start is a character
// like any other (decoders that read it as a byte order mark drop it), and nothing is normalised.

/// The UTF-16 code units of a UTF-8 text; none when the text is not valid UTF-8.
std::optional<std::u16string> utf16FromUTF8(std::string_view text);

/// The UTF-8 of UTF-16 code units; a lone surrogate becomes U+FFFD, so the result is valid UTF-8.
std::string utf8FromUTF16(std::u16string_view units);

/// The code point that starts at units[at] and how many units it takes (a lone surrogate: itself,
/// one unit). `at` lies inside `units`.
struct UTF16CodePoint {
  char32_t value;
  std::size_t width;
};
UTF16CodePoint utf16CodePointAt(std::u16string_view units, std::size_t at);

}  // namespace orvane::common
