// The meaning of the host's update settings, whatever keeps them.
#include "update_framework/update_settings.h"

#include <algorithm>
#include <charconv>

#include "update_framework/shown_text.h"
#include "update_framework/url_policy.h"
#include "update_framework/version_order.h"

namespace orvane::update_framework {

namespace {

// Used when the host sets no interval: one day.
constexpr std::chrono::seconds kDefaultInterval{86400};
// 366 days, or 31,622,400 s; larger values are lowered to this.
constexpr std::chrono::seconds kLongestInterval{366L * 86400};

// Whole seconds, written as plain digits.
std::optional<std::chrono::seconds> parseInterval(const std::string& text) {
  long long seconds = 0;
  // from_chars takes a leading '-' but not '+', so "+5" fails here, while "-5" parses and is
  // refused just below.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The whole text must be digits. "60s" stops early, and a number beyond long long reports an
  // error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || seconds < 0) {
    return std::nullopt;
  }
  // Zero is returned before the clamp, which would otherwise raise it to 3600 and turn automatic
  // checks back on. For example, "5" becomes 3600, but "0" stays 0.
  if (seconds == 0) return std::chrono::seconds(0);
  return std::clamp(std::chrono::seconds(seconds), kShortestCheckInterval, kLongestInterval);
}

// A name for one line shown to the user: printable UTF-8, not overlong.
bool isUsableName(const std::string& name) { return !name.empty() && name.size() <= 64 && shownText(name) == name; }

}  // namespace

std::variant<UpdateSettings, SettingsProblem> updateSettingsFrom(const SettingLookup& lookup, const SettingKeys& keys,
                                                                 const std::string& source) {
  // Builds, for example, "settings.ini: feed-url must be …". The `missing` flag stays false.
  const auto problem = [&](std::string_view key, const char* wanted) {
    return SettingsProblem{source + ": " + std::string(key) + " must be " + wanted};
  };
  UpdateSettings settings;
  const auto feedUrl = lookup(keys.feedUrl);
  // A missing feed URL and a disallowed one are refused alike.
  if (!feedUrl || !isAllowedFeedUrl(*feedUrl)) {
    return problem(keys.feedUrl, "an https URL (or http to a loopback address)");
  }
  settings.feedUrl = *feedUrl;
  const auto version = lookup(keys.currentVersion);
  if (!version || !isUsableVersion(*version)) return problem(keys.currentVersion, "a version such as 1.4.2");
  settings.currentVersion = *version;
  const auto interval = lookup(keys.checkInterval);
  // Only an absent key falls back to the default. A key set to an empty text reaches parseInterval
  // and is refused.
  const auto seconds = interval ? parseInterval(*interval) : kDefaultInterval;
  if (!seconds) return problem(keys.checkInterval, "a number of seconds");
  settings.checkInterval = *seconds;
  // The name is checked even when it is the default, like every value a host sets.
  settings.appName = lookup(keys.appName).value_or("Orvane");
  if (!isUsableName(settings.appName)) return problem(keys.appName, "a short name");
  return settings;
}

}  // namespace orvane::update_framework
