#pragma once

// How the agenda's benchmark programs walk a calendar root: the folders in name order (dot
// folders left out), and in each the .ics files in name order, as `calendar-helper events` does.

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

inline std::vector<std::string> sortedEntries(const std::string& folder) {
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

/// Calls `visit` with the path of each calendar folder under `root`, then `file` with the path
/// of each of its .ics files.
template <typename Folder, typename File>
void walkCalendarRoot(const std::string& root, Folder&& folder, File&& file) {
  for (const std::string& name : sortedEntries(root)) {
    if (name.front() == '.') continue;
    const std::string path = root + "/" + name;
    folder(path);
    for (const std::string& entry : sortedEntries(path)) {
      if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".ics") == 0) file(path + "/" + entry);
    }
  }
}
