// The Linux back ends under the contract suites: a private home, a scripted prompt, a private bus with the GeoClue2
// mock.
#include "tests/contract/linux_traits.h"

#include <sys/prctl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/linux/calendar/files/calendar_store_ical.h"
#include "tests/contract/fake_traits.h"
#include "tests/contract/local_http_server.h"
#include "tests/support/test_home.h"

using namespace orvane::linux_support;

namespace orvane::test_support {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGeoClue = "org.freedesktop.GeoClue2";
constexpr const char* kCalendarTitle = "Contract calendar";
// The same fix that the fake traits report; startService writes it with %.17g so the mock receives
// these doubles exactly.
constexpr double kLatitude = 45.764043, kLongitude = 4.835659, kAccuracy = 850.25;

// Notes the service it is asked about, then answers as its answer file says: 0 allows, 1
// refuses, anything else dismisses.
constexpr const char* kPromptScript =
    "#!/bin/sh\n"
    "echo \"$1\" >> \"$0.log\"\n"
    "exit \"$(cat \"$0.answer\")\"\n";

fs::path home() { return testHome(); }
fs::path promptPath() { return home() / "prompt"; }
fs::path recordsPath() { return home() / "data/orvane/privacy.ini"; }
fs::path calendarFolder() { return home() / "data/calendars/contract"; }

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // Truncates, so every write replaces the whole file; missing parent folders are created first.
  std::ofstream(path, std::ios::trunc) << text;
}

// What the loopback Nominatim answers for the known place.
constexpr const char* kKnownPlaceReply =
    R"({"name":"Bellecour","display_name":"Place Bellecour, Lyon, France",)"
    R"("address":{"city":"Lyon","county":"Rh\u00f4ne","state":"Auvergne-Rh\u00f4ne-Alpes"}})";

// The geocoding service of the whole test process, never destroyed: the settings name it once.
LocalHttpServer& nominatim() {
  // Heap-allocated and never freed, so the server outlives static destruction; its address goes
  // into the settings once.
  static LocalHttpServer& server = *new LocalHttpServer;
  return server;
}

// Before any test: the back ends read the settings once per process.
[[maybe_unused]] const bool kHomeReady = [] {
  // Runs during static initialization, before any test, since the back ends read these settings
  // once per process. The prompt is an executable shell script, and the displayname file creates
  // the calendar folder that freshFixtures later iterates.
  const std::string settings = "[calendar]\ndefault = contract\n[privacy]\nprompt = " + promptPath().string() +
                               "\n[location]\ngeocoder = " + nominatim().base() + "\n";
  writeFile(home() / "config/orvane/platform.ini", settings);
  writeFile(promptPath(), kPromptScript);
  fs::permissions(promptPath(), fs::perms::owner_all);
  writeFile(calendarFolder() / "displayname", std::string(kCalendarTitle) + "\n");
  return true;
}();

// No records, no prompts shown yet, the next one dismissed, no events.
void freshFixtures() {
  // Removing a file that is not there is no error, so this also serves the first test.
  fs::remove(recordsPath());
  fs::remove(promptPath().string() + ".log");
  // Status 2 means dismiss to the prompt script.
  writeFile(promptPath().string() + ".answer", "2");
  // Only event files go; displayname stays, so the calendar keeps its title.
  for (const auto& entry : fs::directory_iterator(calendarFolder())) {
    if (entry.path().extension() == ".ics") fs::remove(entry.path());
  }
}

// The records' words, as the platform settings document them; other states as integers.
std::string recordWord(const std::string& service, int rawState) {
  // Any state without a word, notDetermined included, falls through to its integer, e.g. 0 becomes
  // "0".
  if (service == "calendar") {
    switch (rawState) {
      case CalendarAuthorization::fullAccess: return "full";
      case CalendarAuthorization::writeOnly: return "write-only";
      case CalendarAuthorization::denied: return "denied";
      case CalendarAuthorization::restricted: return "restricted";
    }
  } else {
    switch (rawState) {
      case LocationAuthorization::authorized: return "authorized";
      case LocationAuthorization::denied: return "denied";
      case LocationAuthorization::restricted: return "restricted";
    }
  }
  return std::to_string(rawState);
}

void record(const std::string& service, int rawState) {
  // Replaces the whole records file, so recording one service drops any decision recorded before.
  writeFile(recordsPath(),
            std::string("[") + CONTRACT_BUNDLE_ID + "]\n" + service + " = " + recordWord(service, rawState) + "\n");
}

void answer(PromptAnswer given) {
  // The exit status the prompt script returns: 0 allows, 1 refuses, 2 dismisses.
  const char* status = given == PromptAnswer::allow ? "0" : given == PromptAnswer::refuse ? "1" : "2";
  writeFile(promptPath().string() + ".answer", status);
}

int promptsFor(const std::string& service) {
  std::ifstream log(promptPath().string() + ".log");
  int count = 0;
  // Each prompt run appends the service name as one line; only exact matches count.
  for (std::string line; std::getline(log, line);) count += line == service ? 1 : 0;
  return count;
}

// Starts `argv` with this process's environment and no output; the child gets SIGTERM when the
// thread that started it (the main thread) ends, so a crashed test leaves nothing behind.
GObjectPtr<GSubprocess> spawn(std::initializer_list<const char*> argv, GSubprocessFlags flags) {
  const GObjectPtr<GSubprocessLauncher> launcher(g_subprocess_launcher_new(flags));
  // Runs in the child before exec, so the parent-death signal applies to the spawned program.
  g_subprocess_launcher_set_child_setup(
      launcher.get(), [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }, nullptr, nullptr);
  std::vector<const char*> words(argv);
  // spawnv needs a null-terminated argument list.
  words.push_back(nullptr);
  GError* raw = nullptr;
  GObjectPtr<GSubprocess> process(g_subprocess_launcher_spawnv(launcher.get(), words.data(), &raw));
  const GErrorPtr error(raw);
  // error is read only when spawning failed, which is when it was set.
  if (!process) throw std::runtime_error(std::string("cannot start ") + *argv.begin() + ": " + error->message);
  return process;
}

void stop(GObjectPtr<GSubprocess>& process) {
  if (!process) return;
  // Waiting after SIGTERM reaps the child; the reset makes a second stop do nothing.
  g_subprocess_send_signal(process.get(), SIGTERM);
  g_subprocess_wait(process.get(), nullptr, nullptr);
  process.reset();
}

// A message bus of our own in the place of the system bus, for the whole test process.
class PrivateBus {
 public:
  PrivateBus() {
    const std::string config = std::string("--config-file=") + CONTRACT_BUS_CONFIG;
    // --print-address=1 writes the bus address to stdout, and its first line is read next,
    // blocking until the daemon is up.
    daemon_ = spawn({"dbus-daemon", config.c_str(), "--nofork", "--print-address=1"},
                    static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
    const GObjectPtr<GDataInputStream> output(g_data_input_stream_new(g_subprocess_get_stdout_pipe(daemon_.get())));
    const GCharPtr address(g_data_input_stream_read_line(output.get(), nullptr, nullptr, nullptr));
    if (!address) throw std::runtime_error("the message bus did not start");
    // Set before any back end connects, so their system-bus connections reach this daemon.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.get(), 1);
    connection_.reset(g_dbus_connection_new_for_address_sync(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
    if (!connection_) throw std::runtime_error("cannot connect to the message bus");
  }
  ~PrivateBus() {
    connection_.reset();
    stop(daemon_);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // A failed call leaves owned false, so an unreachable bus reads as no owner.
  bool hasOwner(const char* name) const {
    const GVariantPtr reply(g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr));
    gboolean owned = FALSE;
    if (reply) g_variant_get(reply.get(), "(b)", &owned);
    return owned != FALSE;
  }

  // Polls every 20 ms and throws after 30 s.
  void waitForOwner(const char* name, bool owned) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (hasOwner(name) != owned) {
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error(std::string(name) + " did not change");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  GObjectPtr<GSubprocess> daemon_;
  GObjectPtr<GDBusConnection> connection_;
};

const PrivateBus& privateBus() {
  // Starts at the first call and lasts for the process, so all GeoClue tests share one daemon.
  static const PrivateBus bus;
  return bus;
}

}  // namespace

IcalCalendarStoreTraits::IcalCalendarStoreTraits() { freshFixtures(); }
std::unique_ptr<CalendarStore> IcalCalendarStoreTraits::makeStore() {
  return orvane::calendar_files::makeFilesCalendarStore();
}
std::string IcalCalendarStoreTraits::defaultCalendarTitle() const { return kCalendarTitle; }
void IcalCalendarStoreTraits::recordDecision(int rawState) { record("calendar", rawState); }
void IcalCalendarStoreTraits::answerPrompts(PromptAnswer given) { answer(given); }
int IcalCalendarStoreTraits::promptsShown() const { return promptsFor("calendar"); }

GeoClueLocationManagerTraits::GeoClueLocationManagerTraits() {
  // The bus comes first so the system-bus address is set before any manager is made.
  privateBus();
  freshFixtures();
}
// Stops the mock so the next test starts with no location service.
GeoClueLocationManagerTraits::~GeoClueLocationManagerTraits() { noService(); }
std::unique_ptr<LocationManager> GeoClueLocationManagerTraits::makeManager() { return makeLocationManager(); }
void GeoClueLocationManagerTraits::recordDecision(int rawState) { record("location", rawState); }
void GeoClueLocationManagerTraits::answerPrompts(PromptAnswer given) { answer(given); }
int GeoClueLocationManagerTraits::promptsShown() const { return promptsFor("location"); }
void GeoClueLocationManagerTraits::serviceWithFix() { startService("fix"); }
void GeoClueLocationManagerTraits::serviceRefusing() { startService("fail-start"); }
Location GeoClueLocationManagerTraits::fix() const { return {kLatitude, kLongitude, kAccuracy}; }

// The server is shared by the whole process, so every construction resets it to the successful
// reply.
NominatimGeocoderTraits::NominatimGeocoderTraits() { nominatim().answer(200, kKnownPlaceReply); }
std::unique_ptr<Geocoder> NominatimGeocoderTraits::makeGeocoder() { return orvane::makeGeocoder(); }
Location NominatimGeocoderTraits::knownPlace() const { return knownPlaceForGeocoding(); }
Placemark NominatimGeocoderTraits::knownPlacemark() const { return knownPlacemarkForGeocoding(); }
void NominatimGeocoderTraits::serviceFailing() { nominatim().answer(500, R"({"error":"Internal error"})"); }

void GeoClueLocationManagerTraits::noService() {
  if (!service_) return;
  stop(service_);
  // Waits until the name is released, so a following start does not mistake the old mock for the
  // new one.
  privateBus().waitForOwner(kGeoClue, false);
}

void GeoClueLocationManagerTraits::startService(const std::string& mode) {
  // Any running mock is stopped first, so only one owns the GeoClue2 name.
  noService();
  char parameters[256];
  std::snprintf(parameters, sizeof parameters,
                R"({"mode": "%s", "latitude": %.17g, "longitude": %.17g, "accuracy": %.17g})", mode.c_str(), kLatitude,
                kLongitude, kAccuracy);
  service_ =
      spawn({"/usr/bin/python3", "-m", "dbusmock", "-t", CONTRACT_GEOCLUE_MOCK, "-p", parameters},
            static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
  // Returns only once the mock owns the name, so a manager made next finds the service.
  privateBus().waitForOwner(kGeoClue, true);
}

}  // namespace orvane::test_support
