#include <fstream>
#include <iterator>

#include "common/text.h"
#include "platform/linux/calendar_store_parts.h"

std::string calendarTitleOf(const std::string& folderPath) {
  std::ifstream file(folderPath + "/displayname", std::ios::binary);
  if (file) {
    std::string title;
    // A title is one short line; never read a large or endless file whole.
    title.resize(4096);
    file.read(title.data(), static_cast<std::streamsize>(title.size()));
    title.resize(static_cast<std::size_t>(file.gcount()));
    title = trimWhitespaceAndNewlines(title);
    if (!title.empty()) return title;
  }
  const auto slash = folderPath.find_last_of('/');
  return slash == std::string::npos ? folderPath : folderPath.substr(slash + 1);
}
