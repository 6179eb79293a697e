#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>

namespace orvane::linux_support {

enum class RegularFileRead {
  notRegular,  // missing, not openable, or a FIFO, device or folder, which could block or never end
  unreadable,  // a regular file, but larger than asked for or failing to read
  read,
};

/// Reads the regular file `name` of the open folder `folderFd` (AT_FDCWD: `name` is a path) into
/// `bytes` when it holds at most `maxBytes`. Opened without blocking, so a FIFO without a writer
/// answers at once. `info` is the file's status, taken before reading, unless it is not regular.
RegularFileRead readRegularFileAt(int folderFd, const std::string& name, std::size_t maxBytes, std::string& bytes,
                                  struct stat& info);

/// The bytes of the regular file at `path` when it holds at most `maxBytes`; none for anything
/// else (missing or unreadable, too large, or a FIFO, device or folder, which could block or
/// never end).
std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes);

}  // namespace orvane::linux_support
