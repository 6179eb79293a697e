// Writes a text as a JSON string, checking that it is UTF-8, without building a payload.
#include "common/json_string.h"

#include "common/utf8_sequence.h"

namespace orvane::common {

bool appendJSONString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::size_t before = out.size();
  out.push_back('"');
  std::size_t plain = 0;  // the start of the bytes not yet copied
  std::size_t i = 0;
  const auto copyPlain = [&] { out.append(text.data() + plain, i - plain); };
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const UTF8Sequence sequence = utf8SequenceAt(text, i);
      if (!sequence.wellFormed) {
        out.resize(before);
        return false;
      }
      i = sequence.end;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    copyPlain();
    out.push_back('\\');
    switch (c) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '\b': out.push_back('b'); break;
      case '\t': out.push_back('t'); break;
      case '\n': out.push_back('n'); break;
      case '\f': out.push_back('f'); break;
      case '\r': out.push_back('r'); break;
      default: out.append({'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]}); break;
    }
    plain = ++i;
  }
  copyPlain();
  out.push_back('"');
  return true;
}

}  // namespace orvane::common
