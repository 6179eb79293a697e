// Walks the calendar root: its folders and their .ics files in name order, each file by its stamp.
#include "platform/linux/calendar/vdir/root_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/calendar/vdir/read_pool.h"
#include "platform/linux/support/posix_handles.h"
#include "platform/linux/support/regular_file.h"

using namespace orvane::linux_support;

namespace orvane::calendar_vdir {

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

constexpr std::size_t kFoldersPerBatch = 64;

/// A folder of the root, listed and held open until it is visited.
struct ListedFolder {
  UniqueFd fd;  // not valid: not a folder that can be opened, and not visited
  WalkedFolder folder;
};

ListedFolder listFolder(int rootFd, const std::string& root, const std::string& name, bool stamped) {
  ListedFolder listed;
  // A folder by any path: a link to a folder counts, as it does for the reader.
  listed.fd = UniqueFd(::openat(rootFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listed.fd.valid()) return listed;
  WalkedFolder& folder = listed.folder;
  folder.name = name;
  folder.path = root + "/" + name;
  folder.fd = listed.fd.get();
  folder.displayname = regularFileStamp(listed.fd.get(), "displayname");
  folder.files = sortedNames(listed.fd.get());
  std::erase_if(folder.files, [](const std::string& file) { return !isIcsName(file); });
  folder.stamped = stamped;
  if (stamped) {
    folder.stamps.reserve(folder.files.size());
    for (const std::string& file : folder.files) folder.stamps.push_back(regularFileStamp(listed.fd.get(), file));
  }
  return listed;
}

}  // namespace

FileStamp stampOf(const struct stat& info) {
  return {static_cast<int64_t>(info.st_dev), static_cast<int64_t>(info.st_ino), static_cast<int64_t>(info.st_size),
          nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

void walkCalendarRoot(const std::string& root, const std::function<void(WalkedFolder&)>& visit, int workers,
                      const StampedFolders& stamped) {
  const UniqueFd rootFd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!rootFd.valid()) return;
  std::vector<std::string> names = sortedNames(rootFd.get());
  std::erase_if(names, [](const std::string& name) { return name.front() == '.'; });
  // The workers list the folders ahead of the visits, which then find them ready, with their
  // files' stamps when asked: one thread stats a whole folder, which it has just listed. A batch
  // at a time, so that no more than a batch of folders is open at once.
  for (std::size_t first = 0; first < names.size(); first += kFoldersPerBatch) {
    const std::size_t count = std::min(kFoldersPerBatch, names.size() - first);
    std::vector<ListedFolder> listed(count);
    readInOrder(
        count, workers,
        [&](std::size_t i) {
          const std::string& name = names[first + i];
          listed[i] = listFolder(rootFd.get(), root, name, stamped && stamped(name));
          return std::size_t{0};
        },
        [&](std::size_t i) {
          if (listed[i].fd.valid()) visit(listed[i].folder);
          listed[i] = ListedFolder();
          return true;
        });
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

}  // namespace orvane::calendar_vdir
