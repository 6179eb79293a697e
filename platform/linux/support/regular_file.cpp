// Reads a regular file up to a bound, never blocking on a FIFO or a device.
#include "platform/linux/support/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/linux/support/posix_handles.h"

namespace orvane::linux_support {

RegularFileRead readRegularFileAt(int folderFd, const std::string& name, std::size_t maxBytes, std::string& bytes,
                                  struct stat& info) {
  // Non-blocking, so that opening a FIFO without a writer returns at once.
  const UniqueFd file(::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return RegularFileRead::notRegular;
  }
  if (static_cast<std::size_t>(info.st_size) > maxBytes) return RegularFileRead::unreadable;
  bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (n < 0) return RegularFileRead::unreadable;
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  return RegularFileRead::read;
}

std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes) {
  std::string bytes;
  struct stat info {};
  if (readRegularFileAt(AT_FDCWD, path, maxBytes, bytes, info) != RegularFileRead::read) return std::nullopt;
  return bytes;
}

}  // namespace orvane::linux_support
