// Splits iCalendar text into unfolded content lines: name, parameters, value, unescaped text.
#include "platform/linux/calendar/ical/content_lines.h"

#include <algorithm>

namespace orvane::calendar_ical {

namespace {

// Uppercases ASCII letters only; every other byte, including each byte of UTF-8, passes unchanged,
// so comparisons never depend on the locale.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

// Takes the text from position_ up to the next newline and moves past it; a final line without a
// newline runs to the end, and a trailing CR is dropped so CRLF and LF files give the same lines.
std::string_view UnfoldedLines::physicalLine() {
  const std::size_t end = text_.find('\n', position_);
  const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
  std::string_view line = text_.substr(position_, stop - position_);
  position_ = end == std::string_view::npos ? text_.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Each following physical line that starts with a space or tab is joined on with that one
// character dropped: "SUMMARY:Lon\r\n g" gives "SUMMARY:Long".
std::optional<std::string_view> UnfoldedLines::next() {
  if (position_ >= text_.size()) return std::nullopt;
  const std::string_view first = physicalLine();
  const auto continues = [this] {
    return position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t');
  };
  // An unfolded line is a view into text_; a joined one views joined_ and holds only until the
  // next call.
  if (!continues()) return first;
  joined_.assign(first);
  while (continues()) {
    ++position_;  // the space or tab that marks the fold
    joined_ += physicalLine();
  }
  return std::string_view(joined_);
}

std::optional<ContentLine> splitContentLine(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && isNameCharacter(line[i])) ++i;
  // A name must be followed by ';' or ':', or the line is not a content line.
  if (i == 0 || i == line.size() || (line[i] != ';' && line[i] != ':')) return std::nullopt;
  const std::size_t nameEnd = i;
  bool quoted = false;
  // Parameters keep their leading ';' and end at the first colon outside double quotes:
  // DTSTART;TZID="a:b":2020 gives parameters ;TZID="a:b" and value 2020. An unclosed quote gives
  // none.
  for (; i < line.size(); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == ':' && !quoted) {
      return ContentLine{line.substr(0, nameEnd), line.substr(nameEnd, i - nameEnd), line.substr(i + 1)};
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> parameterOf(std::string_view params, std::string_view name) {
  std::size_t i = 0;
  // Each parameter runs to the next ';' outside quotes; the first one matching the name wins, and
  // one without '=' is passed over.
  while (i < params.size() && params[i] == ';') {
    const std::size_t start = ++i;
    bool quoted = false;
    while (i < params.size() && (quoted || params[i] != ';')) {
      if (params[i] == '"') quoted = !quoted;
      ++i;
    }
    const std::string_view param = params.substr(start, i - start);
    const std::size_t equals = param.find('=');
    if (equals == std::string_view::npos || !equalsIgnoringCase(param.substr(0, equals), name)) continue;
    std::string_view value = param.substr(equals + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
  }
  return std::nullopt;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

std::string unescapedText(std::string_view value) {
  std::string text;
  text.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // Only \\, \;, \, and \n or \N are unescaped; any other backslash, and a final one, is kept:
    // "a\,b\x" gives "a,b\x".
    if (c != '\\' || i + 1 == value.size()) {
      text += c;
      continue;
    }
    switch (const char next = value[i + 1]) {
      case '\\':
      case ';':
      case ',':
        text += next;
        ++i;
        break;
      case 'n':
      case 'N':
        text += '\n';
        ++i;
        break;
      default: text += c;
    }
  }
  return text;
}

}  // namespace orvane::calendar_ical
