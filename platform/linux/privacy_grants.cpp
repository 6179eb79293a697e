/*
 * Reads this user's privacy grants from a key file under the XDG data folder, with one group per
 * bundle identifier and one key per service. It turns an entry's text into a calendar or location
 * raw state. A known word is looked up first, then a plain decimal int is tried; a missing or
 * unreadable entry gives 0.
 */
#include "platform/linux/privacy_grants.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>

#include <glib.h>

namespace {

// A records file holds a few short lines per application; anything larger is not one of ours.
constexpr off_t kMaxRecordsBytes = 1 << 20;

struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// Empty text is refused first, since strtoll would read it as 0 with nothing left over. The
// first-character check refuses the leading spaces that strtoll skips, so " 3" fails while "+4"
// gives 4, and "2147483648" fails the int range.
std::optional<int> parseInteger(const std::string& text) {
  if (text.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX) return std::nullopt;
  if (text[0] != '-' && text[0] != '+' && (text[0] < '0' || text[0] > '9')) return std::nullopt;
  return static_cast<int>(value);
}

int rawState(const std::optional<std::string>& entry, const std::map<std::string, int>& words) {
  if (!entry) return 0;
  const auto word = words.find(*entry);
  if (word != words.end()) return word->second;
  return parseInteger(*entry).value_or(0);
}

}  // namespace

std::string privacyRecordsPath() {
  return std::string(g_get_user_data_dir()) + "/orvane/privacy.ini";
}

std::optional<std::string> readPrivacyGrant(const std::string& bundleId, const std::string& service) {
  const std::string path = privacyRecordsPath();
  struct stat info {};
  // Only a regular file of at most 1 MiB is loaded; anything else reads as no grant.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxRecordsBytes) {
    return std::nullopt;
  }
  KeyFilePtr file(g_key_file_new());
  if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr)) {
    return std::nullopt;
  }
  gchar* value = g_key_file_get_string(file.get(), bundleId.c_str(), service.c_str(), nullptr);
  if (value == nullptr) return std::nullopt;
  std::string result(value);
  g_free(value);
  return result;
}

int calendarRawState(const std::optional<std::string>& entry) {
  static const std::map<std::string, int> words = {
      {"restricted", 1}, {"denied", 2}, {"full", 3}, {"write-only", 4}};
  return rawState(entry, words);
}

int locationRawState(const std::optional<std::string>& entry) {
  static const std::map<std::string, int> words = {
      {"restricted", 1}, {"denied", 2}, {"authorized", 3}};
  return rawState(entry, words);
}
