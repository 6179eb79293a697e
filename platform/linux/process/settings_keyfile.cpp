// The platform settings file, a GLib key file read once per process.
#include "platform/linux/process/settings.h"

#include <glib.h>

#include "platform/linux/support/glib_handles.h"
#include "platform/linux/support/regular_file.h"
#include "platform/linux/support/user_folders.h"

using namespace orvane::linux_support;

namespace orvane::linux_process {

namespace {

// A settings file holds a handful of short lines; anything larger is not one.
constexpr std::size_t kMaxSettingsBytes = 1 << 20;

// Read once: the settings do not change during a helper's short run. Only a small regular file
// is read, so that a FIFO or a device in its place can neither block nor flood the helper.
GKeyFile* settingsFile() {
  static const KeyFilePtr file = [] {
    KeyFilePtr keyFile(g_key_file_new());
    const std::string path = userFolderPath(UserFolder::config) + "/orvane/platform.ini";
    if (const auto bytes = readRegularFile(path, kMaxSettingsBytes)) {
      g_key_file_load_from_data(keyFile.get(), bytes->data(), bytes->size(), G_KEY_FILE_NONE, nullptr);
    }
    return keyFile;
  }();
  return file.get();
}

}  // namespace

std::optional<std::string> platformSetting(const std::string& group, const std::string& key) {
  const GCharPtr value(g_key_file_get_string(settingsFile(), group.c_str(), key.c_str(), nullptr));
  if (!value) return std::nullopt;
  return std::string(value.get());
}

bool platformSettingBool(const std::string& group, const std::string& key, bool fallback) {
  GError* raw = nullptr;
  const gboolean value = g_key_file_get_boolean(settingsFile(), group.c_str(), key.c_str(), &raw);
  const GErrorPtr error(raw);
  return error ? fallback : value != FALSE;
}

}  // namespace orvane::linux_process
