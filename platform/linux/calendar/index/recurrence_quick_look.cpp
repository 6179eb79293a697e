// The index's quick look at a file's bytes: whether any of its events may recur, unparsed.
#include "platform/linux/calendar/index/recurrence_quick_look.h"

#include <cstring>
#include <string>
#include <vector>

namespace orvane::calendar_index {

namespace {

// Names of properties that make an event recur or change one of its occurrences.
constexpr std::string_view kRecurrenceNames[] = {"RRULE", "RDATE", "EXRULE", "EXDATE", "RECURRENCE-ID"};
constexpr std::size_t kHeadLetters = 14;

unsigned char upper(unsigned char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 32) : byte;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(static_cast<unsigned char>(a[i])) != upper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

/// The first letters of a line in upper case, white space and control characters left out, so
/// that a name is recognised however it was folded or spaced.
class Head {
 public:
  explicit Head(std::string_view line) {
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte <= 0x20) continue;
      letters_[size_++] = static_cast<char>(upper(byte));
      if (size_ == kHeadLetters) break;
    }
  }
  std::string_view view() const { return {letters_, size_}; }

 private:
  char letters_[kHeadLetters] = {};
  std::size_t size_ = 0;
};

/// The line as a parser reads it: each line break with the space or tab after it taken out.
std::string unfolded(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n') continue;
    if (line[i] == '\n') {
      ++i;  // the space or tab that continues the line
      continue;
    }
    out.push_back(line[i]);
  }
  return out;
}

/// "BEGIN:NAME" or "END:NAME" exactly, with a name of letters, digits and hyphens.
bool isExactComponentLine(std::string_view line, std::string_view keyword) {
  if (line.size() <= keyword.size() + 1 || !equalsIgnoringCase(line.substr(0, keyword.size()), keyword) ||
      line[keyword.size()] != ':') {
    return false;
  }
  for (const char c : line.substr(keyword.size() + 1)) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

enum class Block { timeZoneRules, other };

/// Follows the component structure line by line. Only lines that both this scan and any
/// iCalendar parser read as BEGIN or END move it; anything that could be read either way ends
/// the scan with "may recur".
class Scan {
 public:
  /// True when the logical line (as in the file, folds included) leaves the answer at "may recur".
  bool line(std::string_view raw) {
    // Only BEGIN, END and the recurrence names start with these letters; inside a time zone's
    // rules every line is looked at.
    unsigned char lead = 0;
    for (const char c : raw) {
      if (static_cast<unsigned char>(c) > 0x20) {
        lead = upper(static_cast<unsigned char>(c));
        break;
      }
    }
    if (rulesDepth_ == 0 && lead != 'B' && lead != 'E' && lead != 'R') return false;
    const Head letters(raw);
    const std::string_view head = letters.view();
    const bool beginLike = head.starts_with("BEGIN");
    const bool endLike = head.starts_with("END");
    // Only a folded line differs from the way a parser reads it.
    const bool folded = raw.find('\n') != std::string_view::npos;
    if (beginLike || endLike) {
      const std::string copy = folded ? unfolded(raw) : std::string();
      const std::string_view text = folded ? std::string_view(copy) : raw;
      if (beginLike && isExactComponentLine(text, "BEGIN")) {
        const std::string_view component = text.substr(6);
        const bool rules = equalsIgnoringCase(component, "STANDARD") || equalsIgnoringCase(component, "DAYLIGHT");
        blocks_.push_back(rules ? Block::timeZoneRules : Block::other);
        rulesDepth_ += rules;
        return false;
      }
      if (endLike && isExactComponentLine(text, "END")) {
        if (!blocks_.empty()) {
          rulesDepth_ -= blocks_.back() == Block::timeZoneRules;
          blocks_.pop_back();
        }
        return false;
      }
      return true;
    }
    // Within a time zone's rules, a folded BEGIN or END could be read apart by another parser.
    if (rulesDepth_ > 0 && folded) {
      const std::string all = headOfAll(raw);
      if (all.find("BEGIN") != std::string::npos || all.find("END") != std::string::npos) return true;
    }
    for (const std::string_view name : kRecurrenceNames) {
      if (!head.starts_with(name.substr(0, std::min(name.size(), kHeadLetters)))) continue;
      const bool ruleOfZone = !blocks_.empty() && blocks_.back() == Block::timeZoneRules &&
                              (name == "RRULE" || name == "RDATE") && head.size() > name.size() &&
                              (head[name.size()] == ':' || head[name.size()] == ';');
      return !ruleOfZone;
    }
    return false;
  }

 private:
  static std::string headOfAll(std::string_view line) {
    std::string all;
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte > 0x20) all.push_back(static_cast<char>(upper(byte)));
    }
    return all;
  }

  std::vector<Block> blocks_;
  int rulesDepth_ = 0;
};

}  // namespace

bool mayHoldRecurrence(std::string_view icsText) {
  // A property is named at the start of its line, so only starts of lines are looked at. A line
  // ends in LF or CR LF; a line break followed by a space or a tab continues the line. A carriage
  // return anywhere else might end a line for another reader.
  const char* const text = icsText.data();
  const std::size_t size = icsText.size();
  for (const char* r = text;
       (r = static_cast<const char*>(std::memchr(r, '\r', size - static_cast<std::size_t>(r - text)))); ++r) {
    if (r + 1 == text + size || r[1] != '\n') return true;
  }

  Scan scan;
  std::size_t logicalStart = 0;
  std::size_t at = 0;
  while (at < size) {
    const auto* newline = static_cast<const char*>(std::memchr(text + at, '\n', size - at));
    const std::size_t end = newline ? static_cast<std::size_t>(newline - text) : size;
    const std::size_t next = newline ? end + 1 : size;
    if (next < size && (text[next] == ' ' || text[next] == '\t')) {
      at = next;  // the logical line goes on
      continue;
    }
    const std::size_t lineEnd = end > logicalStart && text[end - 1] == '\r' ? end - 1 : end;
    if (scan.line(icsText.substr(logicalStart, lineEnd - logicalStart))) return true;
    logicalStart = at = next;
  }
  return false;
}

}  // namespace orvane::calendar_index
