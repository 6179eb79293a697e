// The least a listing that trusts nothing can do: walks the calendar root as `calendar-helper
// events` does and stats every .ics file and every displayname, reading none of them. Prints the
// number of files stat'ed.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "calendar_root.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CALENDAR_ROOT\n", argv[0]);
    return 2;
  }
  long stated = 0;
  struct stat info {};
  walkCalendarRoot(
      argv[1], [&](const std::string& folder) { stated += ::stat((folder + "/displayname").c_str(), &info) == 0; },
      [&](const std::string& file) { stated += ::stat(file.c_str(), &info) == 0; });
  std::printf("%ld\n", stated);
  return 0;
}
