#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane::common {

/// `bytes` as valid UTF-8: every invalid sequence becomes U+FFFD.
std::string decodeUTF8Lossy(std::string_view bytes);

/// The command-line words after the program path, each decoded once with decodeUTF8Lossy.
std::vector<std::string> commandLineWords(int argc, char** argv);

}  // namespace orvane::common
