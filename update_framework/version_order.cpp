// Orders release version strings as people read them.
#include "update_framework/version_order.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace orvane::update_framework {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Bytes of non-ASCII characters belong to labels, so that they are compared rather than lost.
bool isLabelByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
}

struct Token {
  bool number;
  std::string_view text;  // digits without leading zeros, or the label as written
};

// Splits a version into number and label runs and drops every other byte, so separators carry no
// weight: "1..2", "1_2" and " 1.2 " all give the tokens 1, 2. The views point into the caller's
// string, so the tokens must not outlive it.
std::vector<Token> tokenize(std::string_view version) {
  // "v1.2" is the same release as "1.2".
  if (version.size() >= 2 && (version[0] == 'v' || version[0] == 'V') && isDigit(version[1])) {
    version.remove_prefix(1);
  }
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < version.size()) {
    const size_t start = i;
    if (isDigit(version[i])) {
      while (i < version.size() && isDigit(version[i])) ++i;
      std::string_view digits = version.substr(start, i - start);
      // Strips leading zeros so that length alone can rank numbers. An all-zero run such as "000"
      // becomes empty, which is the same text as the padding zero in compareVersions.
      digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
      tokens.push_back({true, digits});
    } else if (isLabelByte(version[i])) {
      while (i < version.size() && isLabelByte(version[i])) ++i;
      tokens.push_back({false, version.substr(start, i - start)});
    } else {
      ++i;
    }
  }
  return tokens;
}

// Compares digit strings of any length without converting them. With leading zeros gone, a longer
// string is the larger number ("10" > "9"), and strings of equal length compare byte by byte.
std::weak_ordering compareNumbers(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

// Ignores ASCII case, so "B1" equals "b1". A label that is a prefix of another sorts first, so
// "alpha" < "alphas".
std::weak_ordering compareLabels(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end(),
                                                [&](char x, char y) { return lower(x) <=> lower(y); });
}

std::weak_ordering compareTokens(const Token& a, const Token& b) {
  if (a.number != b.number) return a.number ? std::weak_ordering::greater : std::weak_ordering::less;
  return a.number ? compareNumbers(a.text, b.text) : compareLabels(a.text, b.text);
}

}  // namespace

std::weak_ordering compareVersions(std::string_view a, std::string_view b) {
  const std::vector<Token> left = tokenize(a);
  const std::vector<Token> right = tokenize(b);
  // The shorter version goes on as zeros: "1.0" == "1.0.0", "1.0" > "1.0.b", "1.0" < "1.0.1".
  const Token zero{true, {}};
  for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    const Token& x = i < left.size() ? left[i] : zero;
    const Token& y = i < right.size() ? right[i] : zero;
    if (const auto order = compareTokens(x, y); order != 0) return order;
  }
  return std::weak_ordering::equivalent;
}

bool isUsableVersion(std::string_view version) {
  // A space is allowed, but control bytes below 0x20 and DEL are not. A NUL inside the view counts
  // as a control byte.
  if (version.empty() || version.size() > 64) return false;
  const bool printable = std::none_of(version.begin(), version.end(),
                                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
  return printable && std::any_of(version.begin(), version.end(), isDigit);
}

}  // namespace orvane::update_framework
