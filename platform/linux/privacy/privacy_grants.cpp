// Reads and writes the privacy records, atomically and under a lock.
#include "platform/linux/privacy/privacy_grants.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <variant>

#include <glib.h>

#include "platform/deadline.h"
#include "platform/linux/support/glib_handles.h"
#include "platform/linux/support/durable_write.h"
#include "platform/linux/support/posix_handles.h"
#include "platform/linux/support/user_folders.h"

using namespace orvane::linux_support;

namespace orvane::linux_privacy {

namespace {

// A records file holds a few short lines per application; anything larger is not one of ours.
constexpr off_t kMaxRecordsBytes = 1 << 20;

// How long a writer waits for another one to finish before giving up.
constexpr auto kLockPatience = std::chrono::seconds(5);

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

}  // namespace

std::string privacyRecordsPath() { return userFolderPath(UserFolder::data) + "/orvane/privacy.ini"; }

std::optional<std::string> readPrivacyGrant(const std::string& bundleId, const std::string& service) {
  const std::string path = privacyRecordsPath();
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxRecordsBytes) {
    return std::nullopt;
  }
  GKeyFilePtr file(g_key_file_new());
  if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr)) {
    return std::nullopt;
  }
  const GCharPtr value(g_key_file_get_string(file.get(), bundleId.c_str(), service.c_str(), nullptr));
  if (!value) return std::nullopt;
  return std::string(value.get());
}

namespace {

std::string systemError(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

bool validName(const std::string& text, bool allowSpaces) {
  if (text.empty()) return false;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f || c == '[' || c == ']' || c == '=' || (!allowSpaces && c == ' ')) {
      return false;
    }
  }
  return true;
}

// Waits, briefly, for the lock held by another writer; never forever.
std::optional<std::string> lockRecords(int fd, const std::string& lockPath) {
  const auto giveUp = DeadlineClock::now() + kLockPatience;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return systemError("Cannot lock", lockPath, errno);
    if (DeadlineClock::now() >= giveUp) {
      return "Another program keeps " + lockPath + " locked";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

// Loads the current records into `file`. A missing file is empty; a file that cannot be read or
// parsed is an error, so that a write never replaces entries it could not see.
std::optional<std::string> loadRecords(GKeyFile* file, const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return systemError("Cannot read", path, errno);
  }
  if (!S_ISREG(info.st_mode)) return "The privacy records " + path + " are not a regular file";
  if (info.st_size > kMaxRecordsBytes) return "The privacy records " + path + " are too large";
  GError* raw = nullptr;
  if (!g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_KEEP_COMMENTS, &raw)) {
    GErrorPtr error(raw);
    return "The privacy records " + path + " cannot be read (" + error->message + "); fix or remove the file";
  }
  return std::nullopt;
}

// The file a write replaces: `path` with every symbolic link at its end followed, so that records
// kept elsewhere (a folder of dotfiles) are updated where they live and the link stays. A link to
// a file not made yet names the file to make.
std::optional<std::string> recordsTarget(const std::string& path, std::string& target) {
  namespace fs = std::filesystem;
  fs::path current = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(current, error))) {
      target = current.string();
      return std::nullopt;
    }
    const fs::path next = fs::read_symlink(current, error);
    if (error) return "Cannot read the link " + current.string() + ": " + error.message();
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return systemError("Cannot follow", path, ELOOP);
}

// Opens (or makes) the lock file without following a link there: a link planted at its name
// must not make us create or lock whatever it points to.
std::variant<UniqueFd, std::string> openLock(const std::string& lockPath) {
  UniqueFd fd(open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.valid()) return fd;
  if (errno == ELOOP) return "The lock file " + lockPath + " is a symbolic link; remove it";
  return systemError("Cannot open", lockPath, errno);
}

// Replaces `path` by a file of `content`: a temporary file beside it, synced, renamed over it.
std::optional<std::string> replaceRecords(const std::string& path, const std::string& content) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  std::string temporary = path + ".XXXXXX";
  UniqueFd fd(g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, 0600));
  if (!fd.valid()) return systemError("Cannot create", temporary, errno);
  int error = writeAll(fd.get(), content) ? 0 : errno;
  if (error == 0 && fsync(fd.get()) != 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return systemError("Cannot write", path, error);
  }
  // The rename itself is made durable by syncing the folder.
  syncFolder(folder);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> writePrivacyGrant(const std::string& bundleId, const std::string& service,
                                             const std::optional<std::string>& value) {
  if (!validName(bundleId, false)) return "Not a bundle identifier: \"" + bundleId + "\"";
  if (!validName(service, false)) return "Not a service name: \"" + service + "\"";
  if (value && !validName(*value, true)) return "Not a permission value: \"" + *value + "\"";

  const std::string path = privacyRecordsPath();
  const GCharPtr folderName(g_path_get_dirname(path.c_str()));
  const std::string folder(folderName.get());
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return systemError("Cannot create", folder, errno);

  // The lock lives in a file of its own: the records file is replaced by every write, so a lock
  // on it would be a lock on a file that is no longer there.
  const std::string lockPath = path + ".lock";
  auto lock = openLock(lockPath);
  if (auto* error = std::get_if<std::string>(&lock)) return *error;
  if (auto error = lockRecords(std::get<UniqueFd>(lock).get(), lockPath)) return error;

  std::string target;
  if (auto error = recordsTarget(path, target)) return error;
  GKeyFilePtr file(g_key_file_new());
  if (auto error = loadRecords(file.get(), target)) return error;
  if (value) {
    g_key_file_set_string(file.get(), bundleId.c_str(), service.c_str(), value->c_str());
  } else {
    if (!g_key_file_has_key(file.get(), bundleId.c_str(), service.c_str(), nullptr)) return std::nullopt;
    g_key_file_remove_key(file.get(), bundleId.c_str(), service.c_str(), nullptr);
    gsize keys = 0;
    const GStrvPtr left(g_key_file_get_keys(file.get(), bundleId.c_str(), &keys, nullptr));
    if (keys == 0) g_key_file_remove_group(file.get(), bundleId.c_str(), nullptr);
  }
  gsize length = 0;
  const GCharPtr content(g_key_file_to_data(file.get(), &length, nullptr));
  return replaceRecords(target, std::string(content.get(), length));
}

}  // namespace orvane::linux_privacy
