#include "common/command_line.h"
#include "common/text.h"
#include "platform/linux/calendar_store_parts.h"
#include "platform/linux/regular_file.h"

std::string calendarTitleOf(const std::string& folderPath) {
  // A title is one short line; a large file, or a FIFO that would block, gives none.
  if (const auto text = readRegularFile(folderPath + "/displayname", 4096)) {
    const std::string title = trimWhitespaceAndNewlines(decodeUTF8Lossy(*text));
    if (!title.empty()) return title;
  }
  const auto slash = folderPath.find_last_of('/');
  return slash == std::string::npos ? folderPath : folderPath.substr(slash + 1);
}
