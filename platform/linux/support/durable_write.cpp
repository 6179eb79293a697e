// Writes that survive a crash: every byte written, a folder's entries synced.
#include "platform/linux/support/durable_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/support/posix_handles.h"

namespace orvane::linux_support {

// Each pass resumes after the bytes already written. EINTR retries, any other error returns false
// with write's errno, and empty bytes return true at once.
bool writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool syncFolder(const std::string& folder) {
  // O_DIRECTORY makes the open fail for anything but a folder; fsync on it flushes the folder's
  // entries.
  const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.valid() && ::fsync(dir.get()) == 0;
}

}  // namespace orvane::linux_support
