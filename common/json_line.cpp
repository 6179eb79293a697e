// Encodes a payload as one line of compact JSON and writes lines to a stream.
#include "common/json_line.h"

#include <cmath>

namespace orvane::common {

namespace {

bool holdsOnlyFiniteNumbers(const Payload& value) {
  if (value.is_number_float()) return std::isfinite(value.get<double>());
  if (value.is_structured()) {
    for (const auto& item : value) {
      if (!holdsOnlyFiniteNumbers(item)) return false;
    }
  }
  return true;
}

}  // namespace

bool isValidJSONObject(const Payload& value) { return value.is_structured() && holdsOnlyFiniteNumbers(value); }

std::optional<std::string> encodeJSONLine(const Payload& value) {
  if (!isValidJSONObject(value)) return std::nullopt;
  try {
    // Strict UTF-8 handling: dump throws on an invalid sequence in a key or a text.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

bool writeAndFlush(std::FILE* stream, std::string_view bytes) {
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  // fflush first: a lost byte may only show once the buffer goes out.
  return std::fflush(stream) == 0 && written && std::ferror(stream) == 0;
}

}  // namespace orvane::common
