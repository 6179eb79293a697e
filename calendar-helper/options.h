#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::calendar_helper {

/// The value word after the first occurrence of `flag`, unchanged; none when the flag is absent
/// or is the last word.
std::optional<std::string> argString(const std::string& flag, const std::vector<std::string>& from);

/// The value word read as a decimal int64 (optional sign, digits only, leading zeros allowed),
/// or `fallback` when the option is absent or the word is malformed.
int64_t argValue(const std::string& flag, const std::vector<std::string>& from, int64_t fallback);

/// The value word read by strtod's rules in the "C" locale, or none when the option is absent,
/// the word is empty, starts with white space, or is not consumed whole.
std::optional<double> argDouble(const std::string& flag, const std::vector<std::string>& from);

}  // namespace orvane::calendar_helper
