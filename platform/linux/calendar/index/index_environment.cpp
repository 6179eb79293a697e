// Describes what a file's events depend on besides the file: the program, libical, zones, TZ.
#include "platform/linux/calendar/index/index_environment.h"

#include <sys/stat.h>

#include <cstdlib>

#include <libical/ical.h>

#include "platform/linux/calendar/ical/zones_and_times.h"
#include "platform/linux/calendar/vdir/root_walk.h"

using namespace orvane::calendar_vdir;

namespace orvane::calendar_index {

namespace {

// Returns the path and its stamp (device, inode, size, modified and changed ns), or the path with
// " -" when stat fails, so a file appearing or going still changes the text.
std::string stampText(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return path + " -\n";
  const FileStamp s = stampOf(info);
  return path + " " + std::to_string(s.device) + ":" + std::to_string(s.inode) + ":" + std::to_string(s.size) + ":" +
         std::to_string(s.modifiedNs) + ":" + std::to_string(s.changedNs) + "\n";
}

// Writes "NAME unset" for a missing variable, so it differs from one set to an empty value.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return std::string(name) + (value ? "=" + std::string(value) : " unset") + "\n";
}

}  // namespace

std::string calendarIndexEnvironment() {
  std::string text = stampText("/proc/self/exe") + "libical " ICAL_VERSION "\n" + variable("TZ") + variable("TZDIR");
  const std::string database = calendar_ical::zoneDatabaseFolder();
  text += stampText(database + "/tzdata.zi") + stampText(database + "/zone.tab");
  // The file that defines local time: /etc/localtime, or the one TZ names.
  const char* tz = std::getenv("TZ");
  std::string zone = tz ? tz : "";
  // A leading ':' is dropped, so ":Zone" and "Zone" stamp the same file.
  if (!zone.empty() && zone.front() == ':') zone.erase(0, 1);
  // Without TZ, /etc/localtime is stamped; an empty TZ adds nothing; an absolute name is stamped
  // as it is, a relative one under the zone database folder.
  if (!tz) {
    text += stampText("/etc/localtime");
  } else if (!zone.empty()) {
    text += stampText(zone.front() == '/' ? zone : database + "/" + zone);
  }
  return text;
}

}  // namespace orvane::calendar_index
