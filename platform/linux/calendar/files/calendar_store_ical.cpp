// The calendar store over a vdir of iCalendar files, listed through the index.
//
// One folder per calendar, one .ics file per item; the permission is kept in the privacy records.
#include "platform/linux/calendar/files/calendar_store_ical.h"

#include "platform/linux/calendar/index/indexed_listing.h"
#include "platform/linux/calendar/vdir/calendar_folders.h"
#include "platform/linux/calendar/vdir/event_writer.h"
#include "platform/linux/calendar/vdir/read_pool.h"
#include "platform/linux/privacy/calendar_access_prompt.h"

using namespace orvane::calendar_vdir;
using namespace orvane::calendar_index;
using namespace orvane::linux_privacy;

namespace orvane::calendar_files {

using namespace orvane;

namespace {

class IcalCalendarStore final : public PromptedCalendarStore {
 public:
  std::variant<std::vector<CalendarEvent>, StoreError> events(double start, double end) override {
    return readCalendarEventsIndexed(calendarIndexPath(), calendarRootPath(), start, end, nullptr, kIndexSettleTime,
                                     readWorkers_);
  }

  std::variant<std::optional<Calendar>, StoreError> defaultCalendarForNewEvents() override {
    return defaultCalendarIn(calendarRootPath());
  }

  std::variant<CalendarEvent, StoreError> saveEvent(const NewEvent& event) override {
    return writeCalendarEvent(calendarRootPath(), event);
  }

 private:
  const int readWorkers_ = defaultReadWorkers();
};

}  // namespace

std::unique_ptr<CalendarStore> makeFilesCalendarStore() { return std::make_unique<IcalCalendarStore>(); }

}  // namespace orvane::calendar_files
