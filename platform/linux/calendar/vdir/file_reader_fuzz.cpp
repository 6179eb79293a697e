// libFuzzer target: one calendar file of any content, read over a window chosen by the input.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/linux/calendar/vdir/file_reader.h"

using namespace orvane;

namespace {

int file = -1;
std::string path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TZ", "Europe/Berlin", 1);  // local times with changes of clocks
  tzset();
  file = memfd_create("calendar.ics", MFD_CLOEXEC);
  if (file < 0) std::abort();
  path = "/proc/self/fd/" + std::to_string(file);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first four bytes pick the window: its start in days around 2026 and its length in days.
  int16_t offsetDays = 0;
  uint16_t lengthDays = 30;
  if (size >= 4) {
    std::memcpy(&offsetDays, data, 2);
    std::memcpy(&lengthDays, data + 2, 2);
    data += 4;
    size -= 4;
  }
  if (ftruncate(file, 0) != 0 || pwrite(file, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  const double start = 1767225600.0 + offsetDays * 86400.0;  // 2026-01-01
  const double end = start + (lengthDays % 2000) * 86400.0 - 43200.0;
  for (const CalendarEvent& event : orvane::calendar_vdir::readCalendarFile(path, "Fuzz", start, end)) {
    if (event.calendarItemIdentifier.empty() && !event.eventIdentifier) std::abort();
    if (!(event.endDate >= event.startDate)) std::abort();
  }
  return 0;
}
