// The floor under `calendar-helper events`: walks the calendar root the same way, reads every
// .ics file and parses it with libical, and does nothing else. Prints the number of files parsed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <libical/ical.h>

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

std::vector<std::string> sortedEntries(const std::string& folder) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool parse(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info{};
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

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CALENDAR_ROOT\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  long parsed = 0;
  for (const std::string& folder : sortedEntries(root)) {
    if (folder.front() == '.') continue;
    for (const std::string& file : sortedEntries(root + "/" + folder)) {
      if (file.size() > 4 && file.compare(file.size() - 4, 4, ".ics") == 0) {
        parsed += parse(root + "/" + folder + "/" + file);
      }
    }
  }
  std::printf("%ld\n", parsed);
  return 0;
}
