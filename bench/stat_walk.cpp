// Benchmark floor: the calendar root walked and every file stat'ed, nothing read.
//
// The least a listing that trusts nothing can do: walks the calendar root as `calendar-helper
// events` does and stats every .ics file and every displayname, reading none of them. Prints the
// number of files stat'ed.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/linux/calendar/vdir/root_walk.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CALENDAR_ROOT\n", argv[0]);
    return 2;
  }
  long stated = 0;
  struct stat info {};
  orvane::calendar_vdir::walkCalendarRoot(argv[1], [&](const orvane::calendar_vdir::WalkedFolder& folder) {
    stated += ::stat((folder.path + "/displayname").c_str(), &info) == 0;
    for (const std::string& file : folder.files) stated += ::stat((folder.path + "/" + file).c_str(), &info) == 0;
  });
  std::printf("%ld\n", stated);
  return 0;
}
