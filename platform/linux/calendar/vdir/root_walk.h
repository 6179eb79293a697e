#pragma once

// The calendar root as a listing reads it: calendar folders in name order (no dot folders),
// each with its `displayname` and its .ics files in name order. Files are looked at through the
// folder's descriptor, and each is identified by a stamp of its current version.

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::calendar_vdir {

/// One version of a file: it changes whenever the file's content may have changed, also when a
/// file is replaced by another of the same name and size and its old modification time.
struct FileStamp {
  int64_t device = 0;
  int64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;

  bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const struct stat& info);

struct WalkedFolder {
  std::string name;
  std::string path;                              // root + "/" + name, as the reader builds it
  int fd = -1;                                   // open while the folder is visited
  std::optional<FileStamp> displayname;          // a regular `displayname` file
  std::vector<std::string> files;                // the .ics entries, in name order
  bool stamped = false;                          // whether the walk took the files' stamps
  std::vector<std::optional<FileStamp>> stamps;  // of `files` when stamped: none for a file that is not regular
};

/// Whether the walk takes the stamps of a folder's files as it lists the folder; asked on the
/// walk's threads.
using StampedFolders = std::function<bool(const std::string& name)>;

/// Calls `visit` for each calendar folder under `root`, in name order, on the calling thread.
/// With more than one worker, the folders are listed (and the files of those that `stamped`
/// names are stamped) ahead of the visits on other threads.
void walkCalendarRoot(const std::string& root, const std::function<void(WalkedFolder&)>& visit, int workers = 1,
                      const StampedFolders& stamped = nullptr);

/// The stamp of a regular file of an open folder (links followed); none for anything else.
std::optional<FileStamp> regularFileStamp(int folderFd, const std::string& name);

struct FileContent {
  bool regular = false;   // false: missing, or not a regular file
  FileStamp stamp;        // taken before the bytes were read
  bool readable = false;  // false: larger than asked for, or unreadable
};

/// A file of an open folder, read into `bytes` without blocking on FIFOs or devices.
FileContent readFileAt(int folderFd, const std::string& name, std::size_t maxBytes, std::string& bytes);

}  // namespace orvane::calendar_vdir
