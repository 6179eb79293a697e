#pragma once

// The bytes in which the calendar index keeps a folder's files and its events.
//
// A kept event keeps its file, its place among the file's events, every field as the reader gave
// it (absent stays absent), and its calendar title as "the folder's title" when it was that, so
// that a renamed calendar needs no new read of its files. A kept file keeps its name, the stamp it
// was read at, how its events are kept, and the weeks in which they are.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/calendar_store.h"
#include "platform/linux/calendar/vdir/root_walk.h"

namespace orvane::calendar_index {

using orvane::CalendarEvent;

/// How a file's events are kept.
enum class FileKeeping : uint8_t {
  allTime = 0,  // a file whose events cannot recur: all of them
  cover = 1,    // its occurrences that overlap [coverStart, coverEnd]
  none = 2,     // nothing: the file is read for the window while the window lies in the cover
  spent = 3,    // nothing: its parse spent the reader's steps, and it lists nothing until it changes
};

struct IndexedFile {
  std::string name;
  int64_t id = 0;
  std::optional<calendar_vdir::FileStamp> stamp;  // none: changed too recently to be trusted again
  FileKeeping keeping = FileKeeping::none;
  double coverStart = 0;
  double coverEnd = 0;
  std::vector<int64_t> weeks;  // where its events are kept, ascending
};

/// Appends a check of `bytes` to them, so that a change to any of them shows.
void seal(std::string& bytes);
/// The bytes without their check; none when it does not match them.
std::optional<std::string_view> unsealed(std::string_view bytes);

/// Whether the index can keep the event as it is: texts of valid UTF-8 and times that an epoch in
/// milliseconds holds. What is decoded is held to the same.
bool isKeepable(const CalendarEvent& event);

/// Encodes the files and seals them.
void encodeFiles(const std::vector<IndexedFile>& files, std::string& out);
/// None when the bytes do not hold a sealed list of files.
std::optional<std::vector<IndexedFile>> decodeFiles(std::string_view bytes);

/// Appends one event of file `file` to `out`.
void encodeKeptEvent(int64_t file, int64_t ordinal, const CalendarEvent& event, const std::string& folderTitle,
                     std::string& out);

struct DecodedEvent {
  int64_t file = 0;
  int64_t ordinal = 0;
  bool titledByFolder = false;
  CalendarEvent event;
};

/// Reads the event at the front of `bytes` and moves past it; none when the bytes end or do not
/// hold an event.
std::optional<DecodedEvent> decodeKeptEvent(std::string_view& bytes);

/// The file of the event at the front of `bytes`, or none; leaves `bytes` as it is.
std::optional<int64_t> fileOfKeptEvent(std::string_view bytes);

/// Moves `bytes` past the event at its front; false when it does not hold one.
bool skipKeptEvent(std::string_view& bytes);

}  // namespace orvane::calendar_index
