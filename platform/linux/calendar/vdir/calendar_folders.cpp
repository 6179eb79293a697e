// The calendar root and its folders: where the root is, a folder's title, the default calendar.
#include "platform/linux/calendar/vdir/calendar_folders.h"

#include <sys/stat.h>

#include <glib.h>

#include "common/command_line.h"
#include "common/text.h"
#include "platform/linux/process/settings.h"
#include "platform/linux/support/regular_file.h"
#include "platform/linux/support/user_folders.h"

using namespace orvane::common;
using namespace orvane::linux_support;
using namespace orvane::linux_process;

namespace orvane::calendar_vdir {

bool isPlainFolderName(const std::string& name) {
  return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos;
}

std::string calendarRootPath() {
  if (auto directory = platformSetting("calendar", "directory"); directory && !directory->empty()) {
    return *directory;
  }
  return defaultCalendarRootPath();
}

std::string defaultCalendarRootPath() { return userFolderPath(UserFolder::data) + "/calendars"; }

std::string calendarTitleOf(const std::string& folderPath) {
  // A title is one short line; a large file, or a FIFO that would block, gives none.
  if (const auto text = readRegularFile(folderPath + "/displayname", 4096)) {
    const std::string title = trimWhitespaceAndNewlines(decodeUTF8Lossy(*text));
    if (!title.empty()) return title;
  }
  // Folder names are bytes; the title is text.
  const auto slash = folderPath.find_last_of('/');
  return decodeUTF8Lossy(slash == std::string::npos ? folderPath : folderPath.substr(slash + 1));
}

std::optional<Calendar> calendarFolderIn(const std::string& root, const std::string& name) {
  if (!isPlainFolderName(name)) return std::nullopt;
  const std::string path = root + "/" + name;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return Calendar{name, calendarTitleOf(path)};
}

std::optional<Calendar> defaultCalendarIn(const std::string& root) {
  const auto name = platformSetting("calendar", "default");
  if (!name) return std::nullopt;
  return calendarFolderIn(root, *name);
}

}  // namespace orvane::calendar_vdir
