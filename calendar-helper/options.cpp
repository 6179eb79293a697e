// Reads option values from the command-line words.
#include "calendar-helper/options.h"

#include <algorithm>
#include <charconv>

#include <locale.h>
#include <stdlib.h>
#ifdef __APPLE__
// macOS declares locale_t, newlocale, LC_ALL_MASK and strtod_l here, not in <locale.h>.
#include <xlocale.h>
#endif

namespace orvane::calendar_helper {

std::optional<std::string> argString(const std::string& flag, const std::vector<std::string>& from) {
  const auto occurrence = std::find(from.begin(), from.end(), flag);
  if (occurrence == from.end() || occurrence + 1 == from.end()) return std::nullopt;
  return *(occurrence + 1);
}

int64_t argValue(const std::string& flag, const std::vector<std::string>& from, int64_t fallback) {
  const auto word = argString(flag, from);
  if (!word || word->empty()) return fallback;
  const char* first = word->data();
  const char* last = first + word->size();
  const bool negative = *first == '-';
  if (*first == '+' || *first == '-') ++first;
  // Digits only after the sign: from_chars alone would take a second sign or stop early.
  if (first == last || !std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; })) {
    return fallback;
  }
  if (negative) --first;  // from_chars reads the minus sign itself, so INT64_MIN stays in range
  int64_t value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last) return fallback;
  return value;
}

std::optional<double> argDouble(const std::string& flag, const std::vector<std::string>& from) {
  const auto word = argString(flag, from);
  if (!word || word->empty()) return std::nullopt;
  const char first = word->front();
  if (first == ' ' || first == '\t' || first == '\n' || first == '\v' || first == '\f' || first == '\r') {
    return std::nullopt;
  }
  // strtod_l with the "C" locale: the user's locale never changes the decimal point.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char* end = nullptr;
  const double value = strtod_l(word->c_str(), &end, cLocale);
  if (end != word->c_str() + word->size()) return std::nullopt;
  return value;
}

}  // namespace orvane::calendar_helper
