#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvane::common {

/// A payload: members keep the order in which they were added.
using Payload = nlohmann::ordered_json;

/// True when `value` can be written as JSON: an object or array at the top, and no NaN or
/// infinite number at any depth.
bool isValidJSONObject(const Payload& value);

/// The compact one-line JSON text of `value`, without the line feed, or nothing when it cannot
/// be written (invalid as above, or a text that is not valid UTF-8).
std::optional<std::string> encodeJSONLine(const Payload& value);

/// Writes `bytes` to `stream` and flushes it. False when any of it was lost (a full disk, a
/// closed pipe, a closed stream), or when something written to the stream before was.
bool writeAndFlush(std::FILE* stream, std::string_view bytes);

}  // namespace orvane::common
