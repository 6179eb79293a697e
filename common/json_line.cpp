#include "common/json_line.h"

#include <cmath>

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
