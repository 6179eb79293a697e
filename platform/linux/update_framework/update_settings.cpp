/*
 * Reads the host's update settings from a key file and checks each value before the updater uses
 * it. readUpdateSettings loads the file, takes feed-url, current-version, check-interval and
 * app-name from the [update] group, and stops at the first bad or missing key with a
 * SettingsProblem that names it. Absent optional keys get defaults. updateSettingsPath gives the
 * file's location beside the library that holds this code.
 */
#include "platform/linux/update_framework/update_settings.h"

#include <dlfcn.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/linux/support/glib_handles.h"
#include "platform/linux/update_framework/url_policy.h"
#include "platform/linux/update_framework/version_order.h"

namespace {

constexpr const char* kGroup = "update";
// One day. It is used only when check-interval is absent, not when it is empty.
constexpr std::chrono::seconds kDefaultInterval{86400};
// Nonzero intervals are clamped into this range, from one hour up to 366 days.
constexpr std::chrono::seconds kShortestInterval{3600};
constexpr std::chrono::seconds kLongestInterval{366L * 86400};

// Gives nullopt when the group or the key is absent. An empty value gives an empty string, which
// the checks below refuse.
std::optional<std::string> stringKey(GKeyFile* file, const char* key) {
  const GCharPtr value(g_key_file_get_string(file, kGroup, key, nullptr));
  if (!value) return std::nullopt;
  return std::string(value.get());
}

// Whole seconds, written as plain digits.
std::optional<std::chrono::seconds> parseInterval(const std::string& text) {
  long long seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // from_chars takes no leading '+' or blanks and stops at the first non-digit, so "60s" leaves
  // end short of the text. Too many digits give result_out_of_range. Either case, or a negative
  // number, is refused.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || seconds < 0) {
    return std::nullopt;
  }
  if (seconds == 0) return std::chrono::seconds(0);
  // For example, "5" becomes 3600, and "99999999999" becomes 366 * 86400 = 31622400.
  return std::clamp(std::chrono::seconds(seconds), kShortestInterval, kLongestInterval);
}

// A name for one line of a notification: printable, not overlong.
bool isUsableName(const std::string& name) {
  // The limit of 64 counts bytes, not characters. Bytes that are not valid UTF-8 are refused
  // before the loop decodes characters.
  if (name.empty() || name.size() > 64 || !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
    return false;
  }
  for (const char* p = name.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    // Any control character, including tab or an escaped newline, makes the name unusable.
    if (g_unichar_iscntrl(g_utf8_get_char(p))) return false;
  }
  return true;
}

}  // namespace

std::variant<UpdateSettings, SettingsProblem> readUpdateSettings(const std::string& path) {
  const KeyFilePtr file(g_key_file_new());
  GError* raw = nullptr;
  if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, &raw)) {
    const GErrorPtr error(raw);
    // missing is true only when the file does not exist. An unreadable or malformed file is a
    // plain problem.
    return SettingsProblem{path + " cannot be read: " + error->message,
                           g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT) != FALSE};
  }
  UpdateSettings settings;
  const auto feedUrl = stringKey(file.get(), "feed-url");
  if (!feedUrl || !isAllowedFeedUrl(*feedUrl)) {
    return SettingsProblem{path + ": feed-url must be an https URL (or http to a loopback address)"};
  }
  settings.feedUrl = *feedUrl;
  const auto version = stringKey(file.get(), "current-version");
  if (!version || !isUsableVersion(*version)) {
    return SettingsProblem{path + ": current-version must be a version such as 1.4.2"};
  }
  settings.currentVersion = *version;
  const auto interval = stringKey(file.get(), "check-interval");
  // Absent key: default. A present but unparsable value: problem on the next line.
  const auto seconds = interval ? parseInterval(*interval) : kDefaultInterval;
  if (!seconds) return SettingsProblem{path + ": check-interval must be a number of seconds"};
  settings.checkInterval = *seconds;
  // An absent app-name gets the default name. A present but empty one fails isUsableName.
  settings.appName = stringKey(file.get(), "app-name").value_or("Orvane");
  if (!isUsableName(settings.appName)) return SettingsProblem{path + ": app-name must be a short name"};
  return settings;
}

std::string updateSettingsPath() {
  Dl_info info{};
  // dladdr on this function's own address gives the path of the object it was loaded from. If that
  // fails, an empty path comes back.
  if (dladdr(reinterpret_cast<void*>(&updateSettingsPath), &info) == 0 || info.dli_fname == nullptr) {
    return {};  // no folder of our own: no settings, rather than a file found by accident
  }
  const GCharPtr folder(g_path_get_dirname(info.dli_fname));
  return std::string(folder.get()) + "/software-update.ini";
}
