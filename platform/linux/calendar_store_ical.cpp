// The calendar store on Linux: a vdir of iCalendar files (one folder per calendar, one .ics file
// per item), with the permission kept in the privacy records.
#include <glib.h>

#include "platform/bundle_info.h"
#include "platform/linux/calendar_store_parts.h"
#include "platform/linux/privacy_grants.h"
#include "platform/settings.h"

namespace {

class IcalCalendarStore final : public CalendarStore {
 public:
  int authorizationStatus() override {
    return calendarRawState(readPrivacyGrant(mainBundleInfo().identifier(), "calendar"));
  }

  void requestFullAccess(AccessCompletion completion) override {
    requestCalendarAccessWithPrompt(mainBundleInfo().identifier(), std::move(completion));
  }

  std::vector<CalendarEvent> events(double start, double end) override {
    return readCalendarEvents(calendarRootPath(), start, end);
  }

  std::optional<Calendar> defaultCalendarForNewEvents() override {
    return defaultCalendarIn(calendarRootPath());
  }

  std::variant<CalendarEvent, StoreError> saveEvent(const NewEvent& event) override {
    return writeCalendarEvent(calendarRootPath(), event);
  }
};

}  // namespace

std::string calendarRootPath() {
  if (auto directory = platformSetting("calendar", "directory"); directory && !directory->empty()) {
    return *directory;
  }
  return std::string(g_get_user_data_dir()) + "/calendars";
}

std::unique_ptr<CalendarStore> makeCalendarStore() {
  return std::make_unique<IcalCalendarStore>();
}
