// Benchmark floor: the calendar root walked and every .ics file parsed by libical, nothing more.
//
// The floor under `calendar-helper events`: walks the calendar root the same way, reads every .ics
// file and parses it with libical, and does nothing else. Prints the number of files parsed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <libical/ical.h>

#include "platform/linux/calendar/vdir/root_walk.h"

namespace orvane::bench {
namespace {

bool parse(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  std::string bytes;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
      if (n <= 0) break;
      filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
  }
  ::close(fd);
  icalcomponent* root = icalparser_parse_string(bytes.c_str());
  if (!root) return false;
  icalcomponent_free(root);
  return true;
}

}  // namespace
}  // namespace orvane::bench

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CALENDAR_ROOT\n", argv[0]);
    return 2;
  }
  long parsed = 0;
  orvane::calendar_vdir::walkCalendarRoot(argv[1], [&](const orvane::calendar_vdir::WalkedFolder& folder) {
    for (const std::string& file : folder.files) parsed += orvane::bench::parse(folder.path + "/" + file);
  });
  std::printf("%ld\n", parsed);
  return 0;
}
