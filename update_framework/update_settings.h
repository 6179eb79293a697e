#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvane::update_framework {

/// The host application's update settings, whatever keeps them:
///   feed URL         https://… of the RSS 2.0 release feed (http only to a loopback address)
///   current version  the version of the installed application, e.g. 1.4.2
///   check interval   seconds between automatic checks, written as digits; 0 turns them off;
///                    default 86400; shorter intervals are raised to 3600
///   app name         the application's name as the user is told it; default Orvane
/// Automatic checks come at most this often.
constexpr std::chrono::seconds kShortestCheckInterval{3600};

struct UpdateSettings {
  std::string feedUrl;
  std::string currentVersion;
  std::chrono::seconds checkInterval{0};  // zero: no automatic checks
  std::string appName;
};

/// Why there are no usable settings, in a sentence.
struct SettingsProblem {
  std::string reason;
  bool missing = false;  // the host keeps no settings at all
};

/// The keys under which a host keeps each setting, named in the problems' sentences.
struct SettingKeys {
  std::string_view feedUrl;
  std::string_view currentVersion;
  std::string_view checkInterval;
  std::string_view appName;
};

/// The text of a key, none when the host does not set it.
using SettingLookup = std::function<std::optional<std::string>(std::string_view key)>;

/// Reads and checks the settings through `lookup`; `source` names where they are kept (a file,
/// a property list) at the start of a problem's sentence.
std::variant<UpdateSettings, SettingsProblem> updateSettingsFrom(const SettingLookup& lookup, const SettingKeys& keys,
                                                                 const std::string& source);

}  // namespace orvane::update_framework
