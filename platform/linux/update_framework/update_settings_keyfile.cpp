// The host's update settings on Linux: the key file beside the update framework's library.
#include "platform/linux/update_framework/update_settings_keyfile.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/support/glib_handles.h"
#include "platform/linux/support/regular_file.h"

using namespace orvane::linux_support;
using namespace orvane::update_framework;

namespace orvane::linux_update_framework {

namespace {

constexpr const char* kGroup = "update";
constexpr size_t kMaxSettingsBytes = 64 * 1024;

// Why readRegularFile gave nothing, and whether that is because there is no file.
SettingsProblem unreadable(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return {path + " cannot be read: " + std::strerror(errno), errno == ENOENT};
  }
  if (!S_ISREG(info.st_mode)) return {path + " cannot be read: it is not a regular file"};
  if (static_cast<size_t>(info.st_size) > kMaxSettingsBytes) {
    return {path + " cannot be read: it is larger than " + std::to_string(kMaxSettingsBytes) + " bytes"};
  }
  return {path + " cannot be read"};
}

}  // namespace

std::variant<UpdateSettings, SettingsProblem> readUpdateSettings(const std::string& path) {
  // A FIFO or a device in its place must not hold up the host's thread.
  const auto text = readRegularFile(path, kMaxSettingsBytes);
  if (!text) return unreadable(path);
  const KeyFilePtr file(g_key_file_new());
  GError* raw = nullptr;
  if (!g_key_file_load_from_data(file.get(), text->data(), text->size(), G_KEY_FILE_NONE, &raw)) {
    const GErrorPtr error(raw);
    return SettingsProblem{path + " cannot be read: " + error->message};
  }
  const auto lookup = [&](std::string_view key) -> std::optional<std::string> {
    const GCharPtr value(g_key_file_get_string(file.get(), kGroup, std::string(key).c_str(), nullptr));
    if (!value) return std::nullopt;
    return std::string(value.get());
  };
  return updateSettingsFrom(lookup, {"feed-url", "current-version", "check-interval", "app-name"}, path);
}

std::string updateSettingsPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&updateSettingsPath), &info) == 0 || info.dli_fname == nullptr) {
    return {};  // no folder of our own: no settings, rather than a file found by accident
  }
  const GCharPtr folder(g_path_get_dirname(info.dli_fname));
  return std::string(folder.get()) + "/software-update.ini";
}

}  // namespace orvane::linux_update_framework
