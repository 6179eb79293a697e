// Loads the store over evolution-data-server, and the look for its registry on the session bus, from
// their module, found beside the running executable.
//
// The module holds libecal, GIO and their ~40 libraries, which take most of a run's start when
// linked in; only a run that chooses evolution-data-server, or whose choice looks for it on the bus,
// pays for them. Its path comes from the executable's own (/proc/self/exe), never from the
// environment or the current folder, which someone else could put a library in. It is never closed:
// libecal and GIO register GLib types, which stay for the process.
#include "platform/linux/calendar/files/evolution_store_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "platform/linux/evolution/calendar_store_evolution.h"

using namespace orvane::linux_evolution;

namespace orvane::calendar_files {

namespace {

/// `<folder of the executable>/../lib/orvane/<module>`, or empty when the executable's path
/// cannot be read.
std::string modulePath() {
  std::string executable(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", executable.data(), executable.size());
  if (length <= 0 || static_cast<size_t>(length) >= executable.size()) return "";
  executable.resize(static_cast<size_t>(length));
  const size_t slash = executable.rfind('/');
  if (slash == std::string::npos) return "";
  return executable.substr(0, slash) + "/../lib/orvane/" + kStoreModuleFile;
}

std::string loadError() {
  const char* reason = dlerror();
  return reason ? reason : "no reason given";
}

/// The entry point `name` from the module, or why there is none. A second load of the module finds
/// the one already loaded.
template <typename Entry>
std::variant<Entry, std::string> moduleEntry(const char* name) {
  const std::string path = modulePath();
  if (path.empty()) return std::string("the running program's path cannot be read");
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return loadError();
  void* entry = dlsym(module, name);
  if (!entry) return loadError();
  return reinterpret_cast<Entry>(entry);
}

/// The store when its module is missing: every call for data fails with the same message.
class UnloadedStore final : public CalendarStore {
 public:
  explicit UnloadedStore(const std::string& reason)
      : message_(std::string("The calendar service (evolution-data-server) cannot be used: its module ") +
                 kStoreModuleFile + " did not load (" + reason + ").") {}

  int authorizationStatus() override { return CalendarAuthorization::notDetermined; }

  void requestFullAccess(AccessCompletion completion) override { completion(false, StoreError{message_}); }

  void accessGranted() override {}

  std::variant<std::vector<CalendarEvent>, StoreError> events(double /*start*/, double /*end*/) override {
    return StoreError{message_};
  }

  std::variant<std::optional<Calendar>, StoreError> defaultCalendarForNewEvents() override {
    return StoreError{message_};
  }

  std::variant<CalendarEvent, StoreError> saveEvent(const NewEvent& /*event*/) override { return StoreError{message_}; }

 private:
  std::string message_;
};

}  // namespace

std::unique_ptr<CalendarStore> loadEvolutionCalendarStore() {
  auto opened = moduleEntry<MakeStoreEntry>(kStoreModuleEntry);
  if (const auto* reason = std::get_if<std::string>(&opened)) return std::make_unique<UnloadedStore>(*reason);
  CalendarStore* store = std::get<MakeStoreEntry>(opened)();
  if (!store) return std::make_unique<UnloadedStore>("its entry point made no store");
  return std::unique_ptr<CalendarStore>(store);
}

bool evolutionRegistryFoundByModule() {
  const auto opened = moduleEntry<RegistryLookEntry>(kRegistryLookEntry);
  const auto* look = std::get_if<RegistryLookEntry>(&opened);
  return look && (*look)();
}

}  // namespace orvane::calendar_files
