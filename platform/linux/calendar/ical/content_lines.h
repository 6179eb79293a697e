#pragma once

// The content lines of an iCalendar file (RFC 5545, section 3.1): unfolded, split into name,
// parameters and value, with text values unescaped. Every step is linear in the length of the text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::calendar_ical {

/// Walks the unfolded lines of a text. A line ends in LF or CR LF; a line break followed by a
/// space or a tab continues the line.
class UnfoldedLines {
 public:
  explicit UnfoldedLines(std::string_view text) : text_(text) {}

  /// The next line, or none at the end. The view lives until the next call.
  std::optional<std::string_view> next();

 private:
  std::string_view physicalLine();

  std::string_view text_;
  std::size_t position_ = 0;
  std::string joined_;
};

struct ContentLine {
  std::string_view name;    // as written; names are compared ignoring letter case
  std::string_view params;  // as written, each starting with ";"; empty when there are none
  std::string_view value;
};

/// NAME *(";" PARAM) ":" VALUE, where a quoted parameter value may hold ";" and ":". None for a
/// line without a name or without the colon.
std::optional<ContentLine> splitContentLine(std::string_view line);

/// The value of the first parameter called `name`, without its quotes.
std::optional<std::string_view> parameterOf(std::string_view params, std::string_view name);

bool equalsIgnoringCase(std::string_view a, std::string_view b);

/// A TEXT value with its escapes resolved (RFC 5545, section 3.3.11): "\\", "\;", "\," and "\n"
/// or "\N". A backslash before anything else is kept as written, and so is every other byte.
std::string unescapedText(std::string_view value);

}  // namespace orvane::calendar_ical
