#pragma once

#include <string>
#include <string_view>

namespace orvane::update_framework {

/// `text` made fit to show the user on one line: valid UTF-8 (a byte that is not becomes
/// U+FFFD), without Unicode format controls (bidirectional overrides and isolates such as
/// U+202E, zero-width characters, the byte order mark, tags), and with control characters and
/// line or paragraph separators turned into spaces. What a feed or a server says can then
/// neither reorder nor hide what is shown around it.
std::string shownText(std::string_view text);

}  // namespace orvane::update_framework
