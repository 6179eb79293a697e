// The location manager on Linux: GeoClue2 on the system bus, permission from the privacy records.
//
// Permission is asked through the permission prompt. Every bus call made for a fix is asynchronous on the main context,
// declares the reply type it expects, so GDBus rejects a reply of any other shape, and is given the time the request
// has left, never GDBus's default.
//
// GeoClue holds GetClient until the desktop's agent for the caller's user has registered, so a missing agent shows
// only as a GetClient that is never answered; that wait is given up just before the program's bound with a failure
// that names the agent. GeoClue refuses with "Geolocation disabled for UID …" while the agent reports the desktop's
// location switch off: the manager then reports services off, and the permission as denied for the rest of the run,
// as CoreLocation does while location services are off.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gio/gio.h>

#include "platform/bundle_info.h"
#include "platform/linux/support/glib_handles.h"
#include "platform/linux/location/desktop_location_switch.h"
#include "platform/linux/location/geocoder_nominatim.h"
#include "platform/linux/location/system_bus_connection.h"
#include "platform/linux/privacy/ask_and_record.h"
#include "platform/linux/privacy/privacy_grants.h"
#include "platform/linux/privacy/privacy_vocabulary.h"
#include "platform/location_manager.h"
#include "platform/run_loop.h"
#include "platform/linux/process/settings.h"

using namespace orvane::linux_support;
using namespace orvane::linux_process;
using namespace orvane::linux_privacy;

namespace orvane::linux_location {

namespace {

constexpr const char* kGeoClue = "org.freedesktop.GeoClue2";
constexpr const char* kManagerPath = "/org/freedesktop/GeoClue2/Manager";
constexpr const char* kManagerInterface = "org.freedesktop.GeoClue2.Manager";
constexpr const char* kClientInterface = "org.freedesktop.GeoClue2.Client";
constexpr const char* kLocationInterface = "org.freedesktop.GeoClue2.Location";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr guint32 kAccuracyNeighborhood = 5;  // GClueAccuracyLevel for about a kilometre
// A check of location services, from connecting to the bus to its last query, answers within
// this: a bus that accepts and then stays silent reads as services off.
constexpr auto kBusLimit = std::chrono::milliseconds(1500);

// A fix gives up this long before the program's bound, so that its failure is heard within it.
constexpr auto kAnswerMargin = std::chrono::milliseconds(500);
constexpr const char* kNoAgent =
    "The desktop's location agent is not running: GeoClue gives locations only once an agent for this user "
    "(GNOME Shell's, for one) has registered.";
constexpr const char* kNoAnswer = "GeoClue2 did not answer in time.";
constexpr const char* kDisabledPrefix = "Geolocation disabled for UID";

using Deadline = std::chrono::steady_clock::time_point;

// The timeout of a call that must be answered before `deadline`: at least a millisecond, since
// GDBus reads a negative timeout as its default.
int timeoutBefore(Deadline deadline) {
  using namespace std::chrono;
  const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 1, G_MAXINT - 1));
}

// The text of a D-Bus error without GDBus's "GDBus.Error:name: " prefix.
std::string errorText(GError* error, const char* fallback) {
  if (error == nullptr) return fallback;
  g_dbus_error_strip_remote_error(error);
  return error->message;
}

// Synchronous query of the bus daemon itself, answered before `deadline`; nothing when it fails,
// comes too late or has another shape.
GVariantPtr askBus(GDBusConnection* bus, const char* method, GVariant* arguments, const char* replyType,
                   Deadline deadline) {
  using namespace std::chrono;
  const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
  if (left <= 0) {
    if (arguments != nullptr) GVariantPtr(g_variant_ref_sink(arguments));  // released unsent
    return nullptr;
  }
  return GVariantPtr(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", method, arguments, G_VARIANT_TYPE(replyType),
                                                 G_DBUS_CALL_FLAGS_NONE, static_cast<int>(left), nullptr, nullptr));
}

bool geoClueReachable(GDBusConnection* bus, Deadline deadline) {
  if (const auto owned = askBus(bus, "NameHasOwner", g_variant_new("(s)", kGeoClue), "(b)", deadline)) {
    gboolean hasOwner = FALSE;
    g_variant_get(owned.get(), "(b)", &hasOwner);
    if (hasOwner) return true;
  }
  const auto activatable = askBus(bus, "ListActivatableNames", nullptr, "(as)", deadline);
  if (!activatable) return false;
  const GVariantPtr names(g_variant_get_child_value(activatable.get(), 0));
  GVariantIter iter;
  g_variant_iter_init(&iter, names.get());
  const gchar* name = nullptr;
  while (g_variant_iter_next(&iter, "&s", &name)) {
    if (g_strcmp0(name, kGeoClue) == 0) return true;
  }
  return false;
}

// GeoClue's answer that the desktop's location switch is off.
struct ServicesDisabled {};

using FixOutcome = std::variant<Location, LocationError, ServicesDisabled>;

// One GeoClue2 client session, from GetClient to the first location: the client is configured,
// subscribed to LocationUpdated, started, and stopped again after the first location or any
// failure. Pending calls keep it alive through the shared pointers they carry.
struct Fix : std::enable_shared_from_this<Fix> {
  GObjectPtr<GDBusConnection> bus;
  GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  Deadline deadline;  // every call is answered before it, or fails
  std::string desktopId;
  std::function<void(FixOutcome)> done;
  std::string clientPath;
  guint locationSubscription = 0;
  guint nameWatch = 0;
  gulong closedHandler = 0;
  bool serviceSeen = false;  // GeoClue2 has owned its name during this fix
  bool started = false;
  bool readingLocation = false;
  bool ended = false;

  void end(FixOutcome outcome) {
    if (ended) return;
    ended = true;
    detach();
    if (started) {
      // Fire and forget: the location is known, or the session failed anyway.
      g_dbus_connection_call(bus.get(), kGeoClue, clientPath.c_str(), kClientInterface, "Stop", nullptr, nullptr,
                             G_DBUS_CALL_FLAGS_NONE, timeoutBefore(deadline), nullptr, nullptr, nullptr);
    }
    if (done) done(std::move(outcome));
  }

  void fail(std::string message) { end(LocationError{std::move(message)}); }

  // Ends the session without telling anyone: its owner is going away.
  void abandon() {
    ended = true;
    g_cancellable_cancel(cancellable.get());
    detach();
  }

  void detach() {
    if (locationSubscription != 0) g_dbus_connection_signal_unsubscribe(bus.get(), locationSubscription);
    if (nameWatch != 0) g_bus_unwatch_name(nameWatch);
    if (closedHandler != 0) g_signal_handler_disconnect(bus.get(), closedHandler);
    locationSubscription = nameWatch = 0;
    closedHandler = 0;
  }
};

using FixRef = std::shared_ptr<Fix>;
using WeakFix = std::weak_ptr<Fix>;

gpointer keep(const FixRef& fix) { return new FixRef(fix); }
FixRef take(gpointer data) {
  std::unique_ptr<FixRef> held(static_cast<FixRef*>(data));
  return *held;
}
gpointer watch(const FixRef& fix) { return new WeakFix(fix); }
void unwatch(gpointer data) { delete static_cast<WeakFix*>(data); }
FixRef watched(gpointer data) { return static_cast<WeakFix*>(data)->lock(); }

// Finishes an asynchronous call of `fix`; nothing when the fix has ended or the call failed, in
// which case the fix has been ended: services off on GeoClue's "disabled" refusal, else a failure
// with `lateText` when the call ran out of time and with the error's text otherwise.
GVariantPtr finishCall(const FixRef& fix, GObject* source, GAsyncResult* result, const char* lateText = kNoAnswer) {
  GError* rawError = nullptr;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &rawError));
  const GErrorPtr error(rawError);
  if (fix->ended || reply) return reply;
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    fix->fail(lateText);
  } else if (g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED) &&
             g_str_has_prefix(errorText(error.get(), "").c_str(), kDisabledPrefix)) {
    fix->end(ServicesDisabled{});
  } else {
    fix->fail(errorText(error.get(), "GeoClue2 did not answer."));
  }
  return nullptr;
}

void call(const FixRef& fix, const char* path, const char* interface, const char* method, GVariant* arguments,
          const char* replyType, GAsyncReadyCallback then) {
  g_dbus_connection_call(fix->bus.get(), kGeoClue, path, interface, method, arguments, G_VARIANT_TYPE(replyType),
                         G_DBUS_CALL_FLAGS_NONE, timeoutBefore(fix->deadline), fix->cancellable.get(), then, keep(fix));
}

void setClientProperty(const FixRef& fix, const char* name, GVariant* value, GAsyncReadyCallback then) {
  call(fix, fix->clientPath.c_str(), kProperties, "Set", g_variant_new("(ssv)", kClientInterface, name, value), "()",
       then);
}

void onLocationProperties(GObject* source, GAsyncResult* result, gpointer data) {
  const FixRef fix = take(data);
  const GVariantPtr reply = finishCall(fix, source, result);
  if (!reply) return;
  const GVariantPtr properties(g_variant_get_child_value(reply.get(), 0));
  auto number = [&](const char* key) -> std::optional<double> {
    const GVariantPtr value(g_variant_lookup_value(properties.get(), key, G_VARIANT_TYPE_DOUBLE));
    if (!value) return std::nullopt;
    return g_variant_get_double(value.get());
  };
  const auto latitude = number("Latitude");
  const auto longitude = number("Longitude");
  const auto accuracy = number("Accuracy");
  if (!latitude || !longitude || !accuracy) return fix->fail("GeoClue2 sent a location without coordinates.");
  fix->end(Location{*latitude, *longitude, *accuracy});
}

void onLocationUpdated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       gpointer data) {
  const FixRef fix = watched(data);
  if (!fix || fix->ended || fix->readingLocation) return;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oo)"))) return;
  const gchar* location = nullptr;
  g_variant_get(parameters, "(&o&o)", nullptr, &location);
  if (g_strcmp0(location, "/") == 0) return;  // "no location yet"
  fix->readingLocation = true;
  call(fix, location, kProperties, "GetAll", g_variant_new("(s)", kLocationInterface), "(a{sv})", onLocationProperties);
}

void onStarted(GObject* source, GAsyncResult* result, gpointer data) {
  finishCall(take(data), source, result);  // only its error matters; the location comes by signal
}

void onAccuracySet(GObject* source, GAsyncResult* result, gpointer data) {
  const FixRef fix = take(data);
  if (!finishCall(fix, source, result)) return;
  // Subscribed before Start, so the first location cannot slip past.
  fix->locationSubscription = g_dbus_connection_signal_subscribe(
      fix->bus.get(), kGeoClue, kClientInterface, "LocationUpdated", fix->clientPath.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, onLocationUpdated, watch(fix), unwatch);
  // Counted as started from the moment Start is sent: a session that fails later is stopped.
  fix->started = true;
  call(fix, fix->clientPath.c_str(), kClientInterface, "Start", nullptr, "()", onStarted);
}

void onDesktopIdSet(GObject* source, GAsyncResult* result, gpointer data) {
  const FixRef fix = take(data);
  if (!finishCall(fix, source, result)) return;
  setClientProperty(fix, "RequestedAccuracyLevel", g_variant_new_uint32(kAccuracyNeighborhood), onAccuracySet);
}

void onClient(GObject* source, GAsyncResult* result, gpointer data) {
  const FixRef fix = take(data);
  // GeoClue answers GetClient at once when the user's agent is there: an answer that never came
  // means there is none.
  const GVariantPtr reply = finishCall(fix, source, result, kNoAgent);
  if (!reply) return;
  const gchar* path = nullptr;
  g_variant_get(reply.get(), "(&o)", &path);
  fix->clientPath = path;
  setClientProperty(fix, "DesktopId", g_variant_new_string(fix->desktopId.c_str()), onDesktopIdSet);
}

void onServiceAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
  if (const FixRef fix = watched(data)) fix->serviceSeen = true;
}

void onServiceVanished(GDBusConnection*, const gchar*, gpointer data) {
  const FixRef fix = watched(data);
  // Before activation the name has no owner yet; only a service that leaves ends the fix.
  if (fix && fix->serviceSeen) fix->fail("GeoClue2 left the system bus.");
}

void onBusClosed(GDBusConnection*, gboolean, GError*, gpointer data) {
  if (const FixRef fix = watched(data)) fix->fail("The connection to the system bus was closed.");
}

void startFix(const FixRef& fix) {
  fix->closedHandler = g_signal_connect_data(
      fix->bus.get(), "closed", G_CALLBACK(onBusClosed), watch(fix), [](gpointer data, GClosure*) { unwatch(data); },
      GConnectFlags{});
  fix->nameWatch = g_bus_watch_name_on_connection_with_closures(
      fix->bus.get(), kGeoClue, G_BUS_NAME_WATCHER_FLAGS_NONE,
      g_cclosure_new(G_CALLBACK(onServiceAppeared), watch(fix), [](gpointer data, GClosure*) { unwatch(data); }),
      g_cclosure_new(G_CALLBACK(onServiceVanished), watch(fix), [](gpointer data, GClosure*) { unwatch(data); }));
  call(fix, kManagerPath, kManagerInterface, "GetClient", nullptr, "(o)", onClient);
}

class GeoClueLocationManager final : public LocationManager {
 public:
  GeoClueLocationManager() : bundleId_(mainBundleInfo().identifier()) {}

  ~GeoClueLocationManager() override {
    if (fix_) fix_->abandon();
    // Lets a Stop still queued reach the service before the process ends.
    if (bus_) g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
  }

  void setDelegate(LocationManagerDelegate* delegate) override {
    delegate_ = delegate;
    later([](GeoClueLocationManager& self) {
      if (self.delegate_) self.delegate_->locationManagerDidChangeAuthorization();
    });
  }

  void setDesiredAccuracy(double) override {}  // GeoClue2 is always asked for a kilometre

  int authorizationStatus() override {
    if (geoClueDisabled_) return LocationAuthorization::denied;
    if (runStatus_) return *runStatus_;
    return rawStateOfEntry(kLocationService, readPrivacyGrant(bundleId_, kLocationService));
  }

  bool locationServicesEnabled() override {
    if (geoClueDisabled_ || !platformSettingBool("location", "enabled", true)) return false;
    if (desktopLocationSwitch() == false) return false;
    const Deadline deadline = std::chrono::steady_clock::now() + kBusLimit;
    GDBusConnection* bus = systemBus(deadline);
    return bus != nullptr && geoClueReachable(bus, deadline);
  }

  void requestWhenInUseAuthorization() override {
    startClock();
    if (prompting_ || authorizationStatus() != LocationAuthorization::notDetermined) return;
    prompting_ = true;
    const BundleInfo& info = mainBundleInfo();
    // The thread waits in the prompt for as long as it runs and is never joined: a prompt still
    // open when the process exits is ended with it.
    std::thread([alive = std::weak_ptr<bool>(alive_), self = this, bundleId = bundleId_, appName = info.name(),
                 message = info.stringValue("NSLocationWhenInUseUsageDescription")] {
      const int decided = askForLocation(bundleId, appName, message);
      postToMain([alive, self, decided] {
        if (alive.expired()) return;
        self->prompting_ = false;
        self->runStatus_ = decided;
        if (self->delegate_) self->delegate_->locationManagerDidChangeAuthorization();
      });
    }).detach();
  }

  void requestLocation() override {
    startClock();
    if (fix_ && !fix_->ended) return;  // one fix at a time; a second request shares it
    std::string message;
    GDBusConnection* bus = systemBus(std::chrono::steady_clock::now() + kBusLimit, &message);
    if (bus == nullptr) {
      return later([message](GeoClueLocationManager& self) {
        if (self.delegate_) self.delegate_->locationManagerDidFailWithError(LocationError{message});
      });
    }
    fix_ = std::make_shared<Fix>();
    fix_->bus = addRef(bus);
    fix_->deadline = *requestStarted_ + kLocationRequestLimit - kAnswerMargin;
    fix_->desktopId = bundleId_;
    fix_->done = [alive = std::weak_ptr<bool>(alive_), self = this](FixOutcome outcome) {
      if (alive.expired()) return;
      if (std::holds_alternative<ServicesDisabled>(outcome)) self->geoClueDisabled_ = true;
      if (!self->delegate_) return;
      if (const auto* location = std::get_if<Location>(&outcome)) {
        self->delegate_->locationManagerDidUpdateLocations({*location});
      } else if (const auto* error = std::get_if<LocationError>(&outcome)) {
        self->delegate_->locationManagerDidFailWithError(*error);
      } else {
        self->delegate_->locationManagerDidChangeAuthorization();
      }
    };
    startFix(fix_);
    prepareNominatimGeocoding();  // while the fix is on its way
  }

 private:
  // The answer as this run sees it: the user's decision; with no decision (no prompt possible,
  // dismissed, or the prompt program failing) the run is denied and nothing recorded, so a later
  // run asks again. A decision that cannot be recorded still holds for this run: the user did
  // answer, the manager has no error channel for a grant, and the next run simply asks again.
  static int askForLocation(const std::string& bundleId, const std::string& appName, const std::string& message) {
    const AskResult result = askAndRecord(kLocationService, bundleId, appName, message, "authorized", "denied");
    if (std::holds_alternative<answer::Granted>(result)) return LocationAuthorization::authorized;
    if (const auto* unrecorded = std::get_if<answer::NotRecorded>(&result); unrecorded && unrecorded->granted) {
      return LocationAuthorization::authorized;
    }
    return LocationAuthorization::denied;
  }

  // The program makes one request per run and waits for it from its first request call on.
  void startClock() {
    if (!requestStarted_) requestStarted_ = std::chrono::steady_clock::now();
  }

  // Runs `work` on the main thread during a later run-loop slice, unless this manager is gone.
  void later(std::function<void(GeoClueLocationManager&)> work) {
    postToMain([alive = std::weak_ptr<bool>(alive_), self = this, work = std::move(work)] {
      if (!alive.expired()) work(*self);
    });
  }

  // A private connection, so that a bus going away never ends the process (shared connections
  // exit on close); made again when the last one was closed. Nothing (and the reason in
  // `error`) when the bus cannot be reached or does not answer before `deadline`.
  GDBusConnection* systemBus(Deadline deadline, std::string* error = nullptr) {
    if (bus_ && !g_dbus_connection_is_closed(bus_.get())) return bus_.get();
    bus_.reset();
    auto connected = connectSystemBus(deadline);
    if (auto* reason = std::get_if<std::string>(&connected)) {
      if (error != nullptr) *error = std::move(*reason);
      return nullptr;
    }
    bus_ = std::move(std::get<GObjectPtr<GDBusConnection>>(connected));
    return bus_.get();
  }

  std::string bundleId_;
  LocationManagerDelegate* delegate_ = nullptr;
  std::optional<int> runStatus_;
  std::optional<Deadline> requestStarted_;
  bool geoClueDisabled_ = false;  // GeoClue refused: the desktop's location switch is off
  bool prompting_ = false;
  GObjectPtr<GDBusConnection> bus_;
  std::shared_ptr<Fix> fix_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

}  // namespace orvane::linux_location

namespace orvane {

// Defined where platform/location_manager.h declares it.
std::unique_ptr<LocationManager> makeLocationManager() {
  return std::make_unique<orvane::linux_location::GeoClueLocationManager>();
}

}  // namespace orvane
