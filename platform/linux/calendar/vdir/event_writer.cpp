// Places a new event in its calendar's folder as its own `<UID>.ics` file, and reads it back.
//
// The file is placed atomically and never replaces a file that is there. The file's text, and
// how times are stored, are in the core's new_event_text.cpp.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

#include <glib.h>

#include "common/command_line.h"
#include "platform/linux/calendar/ical/new_event_text.h"
#include "platform/linux/calendar/vdir/calendar_folders.h"
#include "platform/linux/calendar/vdir/event_writer.h"
#include "platform/linux/calendar/vdir/file_reader.h"
#include "platform/linux/support/durable_write.h"
#include "platform/linux/support/posix_handles.h"

using namespace orvane::common;
using namespace orvane::calendar_ical;
using namespace orvane::linux_support;

namespace orvane::calendar_vdir {

namespace {

constexpr int kUidAttempts = 8;

std::string systemMessage(int error) { return g_strerror(error); }

/// A path or name as text for a message: file names are bytes, which need not be UTF-8.
std::string shown(const std::string& bytes) { return decodeUTF8Lossy(bytes); }

// Writes a hidden temporary file beside the target, syncs it, then links it in under the final
// name: link(2) never replaces an existing file, and a reader sees either no file or all of it.
// Returns 0, or the errno of the failure (EEXIST: the name is taken); a failure leaves nothing
// behind.
int placeNewFile(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string target = folder + "/" + name;
  const std::string temporary = folder + "/." + name + ".tmp";
  UniqueFd file(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!file.valid()) return errno;
  const auto discard = [&temporary](int cause) {
    unlink(temporary.c_str());
    return cause;
  };
  if (!writeAll(file.get(), bytes) || fsync(file.get()) != 0 || !file.closeChecked()) return discard(errno);
  if (link(temporary.c_str(), target.c_str()) != 0) return discard(errno);
  unlink(temporary.c_str());
  if (!syncFolder(folder)) {
    const int cause = errno;
    unlink(target.c_str());
    return cause;
  }
  return 0;
}

}  // namespace

std::variant<CalendarEvent, StoreError> writeCalendarEvent(const std::string& root, const NewEvent& event) {
  std::string uid = newEventUid();
  auto text = newEventText(event, uid);
  if (const auto* refused = std::get_if<StoreError>(&text)) return *refused;
  if (!isPlainFolderName(event.calendar.identifier)) {
    return StoreError{"The calendar \"" + shown(event.calendar.identifier) + "\" is not a calendar folder."};
  }
  const std::string folder = root + "/" + event.calendar.identifier;

  for (int attempt = 0; attempt < kUidAttempts; ++attempt) {
    if (attempt > 0) {
      uid = newEventUid();
      text = newEventText(event, uid);
    }
    const std::string path = folder + "/" + uid + ".ics";
    const int error = placeNewFile(folder, uid + ".ics", std::get<std::string>(text));
    if (error == EEXIST) continue;
    if (error != 0)
      return StoreError{"Could not save the event in " + shown(folder) + ": " + systemMessage(error) + "."};
    // Read back the one event of the new file, over a window that holds its start: the given
    // start (inside its first day when all-day) or the whole second stored for it.
    for (auto& stored : readCalendarFile(path, event.calendar.title, event.startDate - 1, event.startDate + 1)) {
      if (stored.calendarItemIdentifier == uid) return std::move(stored);
    }
    unlink(path.c_str());
    syncFolder(folder);
    return StoreError{"The saved event could not be read back from " + shown(path) + ", so it was removed."};
  }
  return StoreError{"Could not find a free name for the event in " + shown(folder) + "."};
}

}  // namespace orvane::calendar_vdir
