// Chooses the calendar store of a run: the files or evolution-data-server.
//
// `[calendar] store = evolution | files | auto`. Auto takes the files when a calendar root is set
// or the default one exists, else evolution-data-server when its registry is on the session bus,
// else the files. The choice waits for the first call that needs calendar data, so that `status`
// never looks at the bus; the permission is the same for both stores and is answered from the files
// store's records. The evolution store is a module of its own, with the look on the bus (GIO): it is
// loaded only when chosen, or by auto when there is a session bus to look on.
#include <sys/stat.h>

#include "platform/linux/calendar/files/calendar_store_ical.h"
#include "platform/linux/calendar/files/evolution_store_module.h"
#include "platform/linux/calendar/vdir/calendar_folders.h"
#include "platform/linux/process/settings.h"
#include "platform/linux/support/session_bus.h"

using namespace orvane::calendar_vdir;
using namespace orvane::linux_process;
using namespace orvane::linux_support;

namespace orvane::calendar_files {

namespace {

bool defaultVdirExists() {
  struct stat info {};
  return stat(defaultCalendarRootPath().c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool evolutionChosen() {
  const std::string choice = platformSetting("calendar", "store").value_or("auto");
  if (choice == "evolution") return true;
  if (choice == "files") return false;
  // Anything else reads as auto.
  const auto directory = platformSetting("calendar", "directory");
  if ((directory && !directory->empty()) || defaultVdirExists()) return false;
  return !sessionBusAddress().empty() && evolutionRegistryFoundByModule();
}

class ChosenCalendarStore final : public CalendarStore {
 public:
  int authorizationStatus() override { return files_->authorizationStatus(); }

  void requestFullAccess(AccessCompletion completion) override { files_->requestFullAccess(std::move(completion)); }

  // Told to the files and, once chosen, to evolution-data-server's store.
  void accessGranted() override {
    files_->accessGranted();
    if (evolution_) evolution_->accessGranted();
  }

  std::variant<std::vector<CalendarEvent>, StoreError> events(double start, double end) override {
    return chosen().events(start, end);
  }

  std::variant<std::optional<Calendar>, StoreError> defaultCalendarForNewEvents() override {
    return chosen().defaultCalendarForNewEvents();
  }

  std::variant<CalendarEvent, StoreError> saveEvent(const NewEvent& event) override {
    return chosen().saveEvent(event);
  }

 private:
  CalendarStore& chosen() {
    if (!decided_) {
      decided_ = true;
      if (evolutionChosen()) evolution_ = loadEvolutionCalendarStore();
    }
    return evolution_ ? *evolution_ : *files_;
  }

  std::unique_ptr<CalendarStore> files_ = makeFilesCalendarStore();
  std::unique_ptr<CalendarStore> evolution_;
  bool decided_ = false;
};

}  // namespace

}  // namespace orvane::calendar_files

namespace orvane {

// The interface's factory, declared with the interface.
std::unique_ptr<CalendarStore> makeCalendarStore() { return std::make_unique<calendar_files::ChosenCalendarStore>(); }

}  // namespace orvane
