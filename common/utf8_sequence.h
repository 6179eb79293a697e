#pragma once

#include <cstddef>
#include <string_view>

namespace orvane::common {

/// What starts at a byte of 0x80 or more: a well-formed UTF-8 sequence, or an ill-formed one.
struct UTF8Sequence {
  bool wellFormed = false;
  std::size_t end = 0;  // past the sequence; for an ill-formed one, past its maximal subpart
};

/// The sequence at `bytes[i]`, a byte of 0x80 or more, by the table of well-formed UTF-8 of the
/// Unicode Standard (section 3.9), which excludes overlong forms, surrogates and values above
/// U+10FFFF. The maximal subpart of an ill-formed sequence is its longest well-formed start, or
/// its first byte.
UTF8Sequence utf8SequenceAt(std::string_view bytes, std::size_t i);

/// The code point of the well-formed sequence bytes[i, end).
char32_t utf8CodePoint(std::string_view bytes, std::size_t i, std::size_t end);

}  // namespace orvane::common
