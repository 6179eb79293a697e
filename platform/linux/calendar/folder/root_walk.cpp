// Walks the calendar root: its folders and their .ics files in name order, each file by its stamp.
#include "platform/linux/calendar/folder/root_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/support/posix_handles.h"
#include "platform/linux/support/regular_file.h"

using namespace orvane::linux_support;

namespace orvane::calendar_folder {

namespace {

int64_t nanoseconds(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

/// The entry names of an open folder in byte order; the descriptor stays open.
std::vector<std::string> sortedNames(int folderFd) {
  std::vector<std::string> names;
  // fdopendir takes over the descriptor it is given, so it gets a duplicate.
  UniqueFd duplicate(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
  if (!duplicate.valid()) return names;
  const DirPtr dir(::fdopendir(duplicate.get()));
  if (!dir) return names;
  duplicate.release();
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool isIcsName(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".ics") == 0; }

}  // namespace

FileStamp stampOf(const struct stat& info) {
  return {static_cast<int64_t>(info.st_dev), static_cast<int64_t>(info.st_ino), static_cast<int64_t>(info.st_size),
          nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

void walkCalendarRoot(const std::string& root, const std::function<void(WalkedFolder&)>& visit) {
  const UniqueFd rootFd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!rootFd.valid()) return;
  WalkedFolder folder;
  for (const std::string& name : sortedNames(rootFd.get())) {
    if (name.front() == '.') continue;
    // A folder by any path: a link to a folder counts, as it does for the reader.
    const UniqueFd folderFd(::openat(rootFd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.valid()) continue;
    folder.name = name;
    folder.path = root + "/" + name;
    folder.fd = folderFd.get();
    folder.displayname = regularFileStamp(folderFd.get(), "displayname");
    folder.files = sortedNames(folderFd.get());
    std::erase_if(folder.files, [](const std::string& file) { return !isIcsName(file); });
    visit(folder);
  }
}

std::optional<FileStamp> regularFileStamp(int folderFd, const std::string& name) {
  struct stat info {};
  if (::fstatat(folderFd, name.c_str(), &info, 0) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return stampOf(info);
}

FileContent readFileAt(int folderFd, const std::string& name, std::size_t maxBytes, std::string& bytes) {
  struct stat info {};
  switch (readRegularFileAt(folderFd, name, maxBytes, bytes, info)) {
    case RegularFileRead::read: return {true, stampOf(info), true};
    case RegularFileRead::unreadable: return {true, stampOf(info), false};
    case RegularFileRead::notRegular: break;
  }
  // Not readable by us: known by its stamp, read by no one.
  if (const auto stamp = regularFileStamp(folderFd, name)) return {true, *stamp, false};
  return {};
}

}  // namespace orvane::calendar_folder
