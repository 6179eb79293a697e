#pragma once

#include <string>
#include <string_view>

namespace orvane::common {

/// Appends `text` to `out` as a JSON string, quotation marks included, byte for byte as
/// encodeJSONLine writes a text: quotation mark, reverse solidus and the control characters
/// escaped (\b \t \n \f \r, the others as \u00xx), everything else unchanged. False, with `out`
/// as it was, when `text` is not valid UTF-8. For long listings, which would otherwise be built
/// as payloads only to be written out.
bool appendJSONString(std::string& out, std::string_view text);

}  // namespace orvane::common
