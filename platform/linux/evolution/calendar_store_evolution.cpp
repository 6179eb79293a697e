// The calendar store over evolution-data-server (EDS), read through the iCalendar core.
//
// EDS is where a GNOME-like desktop keeps the user's calendars: local ones, and Google, CalDAV or
// Exchange accounts added through GNOME Online Accounts. It lists every enabled calendar that is
// selected for display, titled by its display name, and saves new events in the registry's default
// calendar. EDS answers the window's query with the stored iCalendar components; each UID's
// components (its series and their overrides) are read by the same iCalendar core as a vdir file,
// so the same data lists the same way in both stores. The permission is the privacy records' and
// the prompt's, as for the files: EDS has no permission of its own.
//
// Every wait is bounded. The registry is given kRegistryTime, room for its first start (the bus
// starts the registry, which starts dconf). The calendars are then opened and asked together
// within kCalendarsTime, room for the calendar factory's first start and for a local calendar of
// tens of thousands of events to open. A calendar is opened without waiting for its
// backend to report itself connected: that wait never ends on a machine without network (libecal
// callers that wait see their whole timeout pass), and the stored data answers either way. A
// calendar that fails or is late alone is left out; when every one of them fails, or the registry
// cannot be reached, the listing is an error, never an empty agenda.
//
// A calendar that fails because the service went away is not one that fails alone: when the
// calendar factory loses its bus name during a listing, or a call fails because the connection to
// its end closed, the calendars are opened and read once more (the bus starts the factory again),
// within the listing's time; when that goes wrong as well, the listing is an error.
#include "platform/linux/evolution/calendar_store_evolution.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>
#include <libical/ical.h>

#include "platform/linux/calendar/ical/item_occurrences.h"
#include "platform/linux/calendar/ical/new_event_text.h"
#include "platform/linux/evolution/evolution_bus.h"
#include "platform/linux/evolution/evolution_calls.h"
#include "platform/linux/privacy/calendar_access_prompt.h"
#include "platform/linux/support/glib_handles.h"
#include "platform/linux/support/ical_handles.h"
#include "platform/linux/support/session_bus.h"

using namespace orvane::linux_privacy;
using namespace orvane::linux_support;
using namespace orvane::calendar_ical;

namespace orvane::linux_evolution {

namespace {

using std::chrono::seconds;

constexpr auto kRegistryTime = seconds(5);
constexpr auto kCalendarsTime = seconds(6);
// A listing ends by then, whatever the service does: what the calendars gave is read until then at
// the latest, and at most 16 MiB of events are kept, as the files store keeps.
constexpr auto kListingTime = seconds(15);
constexpr int64_t kEventBytesPerListing = 16 << 20;
// Don't wait for a backend to report itself connected (the value libecal reads as "no wait").
constexpr guint32 kNoConnectedWait = static_cast<guint32>(-1);

const std::string kServiceName = "The calendar service (evolution-data-server)";
// The calendar factory's well-known name, from the service files that evolution-data-server installs.
constexpr const char* kFactoryName = "org.gnome.evolution.dataserver.Calendar8";

std::string secondsText(seconds time) { return std::to_string(time.count()) + " seconds"; }

/// A message as a sentence that ends with one full stop.
std::string sentence(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text + ".";
}

std::string quoted(const std::string& title) { return "\u201c" + title + "\u201d"; }

ICalComponent* asComponent(gpointer data) { return static_cast<ICalComponent*>(data); }

icalcomponent* nativeOf(ICalComponent* component) {
  return static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(component)));
}

std::string textOf(icalcomponent* component) {
  const IcalStringPtr text(icalcomponent_as_ical_string_r(component));
  return text ? text.get() : "";
}

/// An instant as EDS's query language writes it, in UTC, held to the years it reads.
std::string queryTime(double instant) {
  constexpr double kFirst = -62135596800.0;  // 0001-01-01T00:00:00Z
  constexpr double kLast = 253402300799.0;   // 9999-12-31T23:59:59Z
  const auto whole = static_cast<time_t>(std::clamp(instant, kFirst, kLast));
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

/// The window's events and every component of a series (its master, whatever its times, and all
/// its overrides, also those moved out of the window): the core expands series itself, so that a
/// series lists as the files store lists it, whatever EDS's own expansion would say.
std::string windowQuery(const Window& window) {
  return "(or (has-recurrences?) (occur-in-time-range? (make-time \"" + queryTime(std::floor(window.start)) +
         "\") (make-time \"" + queryTime(std::ceil(window.end)) + "\")))";
}

/// The TZID parameters of a component's properties. A parameter value that starts with white space
/// (`TZID= 1`, as Exchange writes it) also names the zone without it: libical drops that space
/// from the VTIMEZONE's own TZID when evolution-data-server loads the calendar.
void addZoneNames(icalcomponent* component, std::set<std::string>& names) {
  for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p;
       p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
    if (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
      const char* name = icalparameter_get_tzid(tzid);
      if (!name || !*name) continue;
      const std::string_view value(name);
      names.emplace(value);
      const std::size_t first = value.find_first_not_of(" \t");
      if (first != 0 && first != std::string_view::npos) names.emplace(value.substr(first));
    }
  }
}

/// Why a call to a calendar gave no answer.
struct CallFailure {
  std::string reason;
  bool late = false;         // the deadline came first
  bool serviceGone = false;  // the service's end of the call went away
};

/// Whether `error` says that the other end of a call went away: its process ended (the bus
/// answers for it, or no longer knows its name) or the connection to it closed.
bool serviceWentAway(const GError* error) {
  if (!error) return false;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED)) return true;
  if (error->domain != G_DBUS_ERROR) return false;
  switch (error->code) {
    case G_DBUS_ERROR_NO_REPLY:
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_DISCONNECTED:
    case G_DBUS_ERROR_UNKNOWN_OBJECT: return true;
    default: return false;
  }
}

CallFailure failureOf(const GError* error, const std::string& fallback) {
  return CallFailure{messageOf(error, fallback), false, serviceWentAway(error)};
}

/// Whether the calendar factory lost its bus name since the watch began. The name's owner
/// changes reach the watch through the main context, which the listing's waits run.
class FactoryWatch {
 public:
  explicit FactoryWatch(GDBusConnection* connection)
      : connection_(connection),
        subscription_(g_dbus_connection_signal_subscribe(connection, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                                         "NameOwnerChanged", "/org/freedesktop/DBus", kFactoryName,
                                                         G_DBUS_SIGNAL_FLAGS_NONE, ownerChanged, &lost_, nullptr)) {}
  ~FactoryWatch() { g_dbus_connection_signal_unsubscribe(connection_, subscription_); }
  FactoryWatch(const FactoryWatch&) = delete;
  FactoryWatch& operator=(const FactoryWatch&) = delete;

  /// Whether the name lost its owner since the watch began or was last reset; a round trip to
  /// the bus first, so that the owner changes the bus sent before it have been seen.
  bool lost(Deadline deadline) {
    const auto asked = std::make_shared<AsyncCall>();
    g_dbus_connection_call(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetId", nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1,
                           asked->cancellable.get(), asyncCallReady, asyncCallData(asked));
    waitForCalls(std::vector<AsyncCallPtr>{asked}, deadline);
    return lost_;
  }
  void reset() { lost_ = false; }

 private:
  static void ownerChanged(GDBusConnection* /*connection*/, const gchar* /*sender*/, const gchar* /*path*/,
                           const gchar* /*interface*/, const gchar* /*signal*/, GVariant* parameters, gpointer lost) {
    const gchar* name = nullptr;
    const gchar* oldOwner = nullptr;
    const gchar* newOwner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
    if (oldOwner && *oldOwner) *static_cast<bool*>(lost) = true;
  }

  GDBusConnection* connection_;
  guint subscription_;
  bool lost_ = false;
};

/// One calendar's part of a listing.
struct CalendarRead {
  GObjectPtr<ESource> source;
  std::string title;
  AsyncCallPtr call;
  GObjectPtr<EClient> client;
  GObjectSListPtr components;  // ICalComponent
  std::map<std::string, AsyncCallPtr> zoneCalls;
  std::map<std::string, std::string> zones;  // TZID: its VTIMEZONE's text
  std::optional<CallFailure> failure;
  bool zoneServiceGone = false;  // a zone call failed because the service went away
};

ECalClient* calClient(const CalendarRead& read) { return E_CAL_CLIENT(read.client.get()); }

/// Starts opening `source`'s events.
AsyncCallPtr startConnect(ESource* source) {
  auto call = std::make_shared<AsyncCall>();
  e_cal_client_connect(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, kNoConnectedWait, call->cancellable.get(),
                       asyncCallReady, asyncCallData(call));
  return call;
}

/// The opened client of a finished connect call, or why it is not there.
std::variant<GObjectPtr<EClient>, CallFailure> finishConnect(const AsyncCallPtr& call, seconds bound) {
  if (!call->done) return CallFailure{"it did not open within " + secondsText(bound), true, false};
  GError* raw = nullptr;
  GObjectPtr<EClient> client(e_cal_client_connect_finish(call->result.get(), &raw));
  const GErrorPtr error(raw);
  if (!client) return failureOf(error.get(), "it could not be opened");
  return client;
}

void finishQuery(CalendarRead& read) {
  if (!read.call->done) {
    read.failure = CallFailure{"it did not answer within " + secondsText(kCalendarsTime), true, false};
    return;
  }
  GError* raw = nullptr;
  GSList* components = nullptr;
  const gboolean answered =
      e_cal_client_get_object_list_finish(calClient(read), read.call->result.get(), &components, &raw);
  read.components.reset(components);
  const GErrorPtr error(raw);
  if (!answered) read.failure = failureOf(error.get(), "it could not be read");
}

void finishZone(CalendarRead& read, const std::string& name, const AsyncCall& call) {
  if (!call.done) return;
  ICalTimezone* zone = nullptr;
  GError* raw = nullptr;
  const gboolean found = e_cal_client_get_timezone_finish(calClient(read), call.result.get(), &zone, &raw);
  const GErrorPtr error(raw);
  if (serviceWentAway(error.get())) read.zoneServiceGone = true;
  // The zone belongs to the client's cache.
  if (!found || !zone) return;
  const GObjectPtr<ICalComponent> component(i_cal_timezone_get_component(zone));
  if (component) read.zones[name] = textOf(nativeOf(component.get()));
}

/// The events of one calendar's components in the window, each UID read as one calendar object.
void readComponents(const CalendarRead& read, const Window& window, Deadline deadline, int64_t& eventBytes,
                    std::vector<CalendarEvent>& out) {
  struct Item {
    std::string uid;
    std::string events;
    std::set<std::string> zones;
  };
  std::vector<Item> items;
  std::unordered_map<std::string, std::size_t> byUid;
  for (GSList* node = read.components.get(); node; node = node->next) {
    icalcomponent* component = nativeOf(asComponent(node->data));
    if (!component || icalcomponent_isa(component) != ICAL_VEVENT_COMPONENT) continue;
    const char* uidText = icalcomponent_get_uid(component);
    const std::string uid = uidText ? uidText : "";
    const auto [found, added] = byUid.try_emplace(uid, items.size());
    if (added) items.push_back(Item{uid, {}, {}});
    Item& item = items[found->second];
    item.events += textOf(component);
    addZoneNames(component, item.zones);
  }
  for (Item& item : items) {
    if (DeadlineClock::now() > deadline || eventBytes < 0) return;
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (const std::string& zone : item.zones) {
      if (const auto found = read.zones.find(zone); found != read.zones.end()) text += found->second;
    }
    text += item.events;
    text += "END:VCALENDAR\r\n";
    std::string().swap(item.events);
    FileBudget budget{kStepsPerCalendarItem, kOccurrencesPerCalendarItem,
                      std::min(DeadlineClock::now() + kTimePerCalendarItem, deadline)};
    appendItemOccurrences(text, item.uid, read.title, window, budget, eventBytes, out);
  }
}

class EvolutionCalendarStore final : public PromptedCalendarStore {
 public:
  std::variant<std::vector<CalendarEvent>, StoreError> events(double start, double end) override {
    const auto began = DeadlineClock::now();
    const auto connected = connectedRegistry(began + kRegistryTime);
    if (const auto* unreachable = std::get_if<StoreError>(&connected)) return *unreachable;
    ESourceRegistry* registry = std::get<ESourceRegistry*>(connected);
    std::vector<CalendarEvent> events;
    const Window window = listingWindow(start, end);
    if (window.end < window.start) return events;
    auto reads = selectedCalendars(registry);
    if (reads.empty()) return events;

    const std::string query = windowQuery(window);
    const auto listingDeadline = began + kListingTime;
    FactoryWatch watch(connection_.get());
    readCalendars(reads, query, DeadlineClock::now() + kCalendarsTime);
    const bool again = anyServiceGone(reads) || watch.lost(listingDeadline);
    if (again) {
      watch.reset();
      reads = selectedCalendars(registry);
      readCalendars(reads, query, std::min(DeadlineClock::now() + kCalendarsTime, listingDeadline));
      if (anyServiceGone(reads) || watch.lost(listingDeadline)) {
        return StoreError{kServiceName + " stopped during the listing, and again once started anew."};
      }
    }

    int64_t eventBytes = kEventBytesPerListing;
    std::string failures;
    std::size_t failed = 0;
    for (auto& read : reads) {
      if (read->failure) {
        // After a restart of the service, a late calendar may be one the restart made late.
        if (again && read->failure->late) {
          return StoreError{kServiceName + " stopped during the listing and, started anew, did not give " +
                            quoted(read->title) + " in time: " + sentence(read->failure->reason)};
        }
        ++failed;
        if (!failures.empty()) failures += " ";
        failures += quoted(read->title) + ": " + sentence(read->failure->reason);
        continue;
      }
      readComponents(*read, window, listingDeadline, eventBytes, events);
    }
    if (failed == reads.size()) {
      return StoreError{"None of the calendars in evolution-data-server could be read. " + failures};
    }
    return events;
  }

  std::variant<std::optional<Calendar>, StoreError> defaultCalendarForNewEvents() override {
    const auto connected = connectedRegistry(DeadlineClock::now() + kRegistryTime);
    if (const auto* unreachable = std::get_if<StoreError>(&connected)) return *unreachable;
    ESourceRegistry* registry = std::get<ESourceRegistry*>(connected);
    const GObjectPtr<ESource> source(e_source_registry_ref_default_calendar(registry));
    if (!source || !e_source_registry_check_enabled(registry, source.get()) ||
        !e_source_has_extension(source.get(), E_SOURCE_EXTENSION_CALENDAR)) {
      return std::nullopt;
    }
    const GCharPtr name(e_source_dup_display_name(source.get()));
    return std::optional<Calendar>(Calendar{e_source_get_uid(source.get()), name ? name.get() : ""});
  }

  std::variant<CalendarEvent, StoreError> saveEvent(const NewEvent& event) override {
    const auto connected = connectedRegistry(DeadlineClock::now() + kRegistryTime);
    if (const auto* unreachable = std::get_if<StoreError>(&connected)) return *unreachable;
    ESourceRegistry* registry = std::get<ESourceRegistry*>(connected);
    const std::string uid = newEventUid();
    const auto text = newEventText(event, uid);
    if (const auto* refused = std::get_if<StoreError>(&text)) return *refused;
    const GObjectPtr<ESource> source(e_source_registry_ref_source(registry, event.calendar.identifier.c_str()));
    const std::string name = quoted(event.calendar.title);
    if (!source) return StoreError{"The calendar " + name + " is no longer in evolution-data-server."};

    const auto deadline = DeadlineClock::now() + kCalendarsTime;
    const AsyncCallPtr connect = startConnect(source.get());
    waitForCalls(std::vector<AsyncCallPtr>{connect}, deadline);
    auto opened = finishConnect(connect, kCalendarsTime);
    if (auto* failure = std::get_if<CallFailure>(&opened)) {
      return StoreError{"Could not open the calendar " + name + ": " + sentence(failure->reason)};
    }
    CalendarRead read;
    read.client = std::move(std::get<GObjectPtr<EClient>>(opened));
    read.title = event.calendar.title;
    if (e_client_is_readonly(read.client.get())) {
      return StoreError{"The default calendar " + name +
                        " is read-only, so the event was not saved. Choose another default calendar for new "
                        "events in Calendar."};
    }

    const auto created = createEvent(read, std::get<std::string>(text), uid, name, deadline);
    if (const auto* refused = std::get_if<StoreError>(&created)) return *refused;
    const std::string& stored = std::get<std::string>(created);

    // Read back the one event, over a window that holds its start, as the files store does.
    const auto fetched = std::make_shared<AsyncCall>();
    e_cal_client_get_object(calClient(read), stored.c_str(), nullptr, fetched->cancellable.get(), asyncCallReady,
                            asyncCallData(fetched));
    if (waitForCalls(std::vector<AsyncCallPtr>{fetched}, deadline)) {
      ICalComponent* component = nullptr;
      GError* readRaw = nullptr;
      const gboolean found =
          e_cal_client_get_object_finish(calClient(read), fetched->result.get(), &component, &readRaw);
      const GErrorPtr readError(readRaw);
      if (found && component) read.components.reset(g_slist_prepend(read.components.release(), component));
    }
    std::vector<CalendarEvent> events;
    int64_t eventBytes = kEventBytesPerListing;
    readComponents(read, Window{event.startDate - 1, event.startDate + 1}, DeadlineClock::now() + kTimePerCalendarItem,
                   eventBytes, events);
    for (auto& saved_ : events) {
      if (saved_.calendarItemIdentifier == stored) return std::move(saved_);
    }
    return StoreError{"The event was saved in " + name + " but could not be read back."};
  }

 private:
  /// Each of `reads`' calendars opened, asked for the window's components and for the zones they
  /// name, all together until `deadline`.
  static void readCalendars(std::vector<std::unique_ptr<CalendarRead>>& reads, const std::string& query,
                            Deadline deadline) {
    std::vector<AsyncCallPtr> connects;
    for (auto& read : reads) connects.push_back(read->call = startConnect(read->source.get()));
    waitForCalls(connects, deadline);
    connects.clear();
    waitForCalls(startQueries(reads, query), deadline);
    // A zone that is late or missing reads as a zone the calendar does not describe.
    waitForCalls(startZoneCalls(reads), deadline);
    for (auto& read : reads) {
      for (const auto& [name, call] : read->zoneCalls) finishZone(*read, name, *call);
    }
  }

  static bool anyServiceGone(const std::vector<std::unique_ptr<CalendarRead>>& reads) {
    return std::any_of(reads.begin(), reads.end(), [](const auto& read) {
      return read->zoneServiceGone || (read->failure && read->failure->serviceGone);
    });
  }

  /// Starts the window's query on every calendar that opened; the calls to wait for.
  static std::vector<AsyncCallPtr> startQueries(std::vector<std::unique_ptr<CalendarRead>>& reads,
                                                const std::string& query) {
    std::vector<AsyncCallPtr> calls;
    for (auto& read : reads) {
      auto client = finishConnect(read->call, kCalendarsTime);
      read->call.reset();
      if (auto* failure = std::get_if<CallFailure>(&client)) {
        read->failure = std::move(*failure);
        continue;
      }
      read->client = std::move(std::get<GObjectPtr<EClient>>(client));
      read->call = std::make_shared<AsyncCall>();
      e_cal_client_get_object_list(calClient(*read), query.c_str(), read->call->cancellable.get(), asyncCallReady,
                                   asyncCallData(read->call));
      calls.push_back(read->call);
    }
    return calls;
  }

  /// Takes each query's answer and asks for the VTIMEZONEs of the zones its components name, each
  /// once; the calls to wait for.
  static std::vector<AsyncCallPtr> startZoneCalls(std::vector<std::unique_ptr<CalendarRead>>& reads) {
    std::vector<AsyncCallPtr> calls;
    for (auto& read : reads) {
      if (!read->call) continue;
      finishQuery(*read);
      if (read->failure) continue;
      std::set<std::string> names;
      for (GSList* node = read->components.get(); node; node = node->next) {
        if (icalcomponent* component = nativeOf(asComponent(node->data))) addZoneNames(component, names);
      }
      for (const std::string& name : names) {
        auto call = std::make_shared<AsyncCall>();
        e_cal_client_get_timezone(calClient(*read), name.c_str(), call->cancellable.get(), asyncCallReady,
                                  asyncCallData(call));
        read->zoneCalls.emplace(name, call);
        calls.push_back(call);
      }
    }
    return calls;
  }

  /// Creates the event of `text` in the calendar of `read`: the UID it was stored under, or why
  /// not.
  static std::variant<std::string, StoreError> createEvent(const CalendarRead& read, const std::string& text,
                                                           const std::string& uid, const std::string& name,
                                                           Deadline deadline) {
    const GObjectPtr<ICalComponent> calendar(i_cal_component_new_from_string(text.c_str()));
    const GObjectPtr<ICalComponent> vevent(
        calendar ? i_cal_component_get_first_component(calendar.get(), I_CAL_VEVENT_COMPONENT) : nullptr);
    if (!vevent) return StoreError{"The event could not be put into iCalendar form."};
    const auto created = std::make_shared<AsyncCall>();
    e_cal_client_create_object(calClient(read), vevent.get(), E_CAL_OPERATION_FLAG_NONE, created->cancellable.get(),
                               asyncCallReady, asyncCallData(created));
    if (!waitForCalls(std::vector<AsyncCallPtr>{created}, deadline)) {
      return StoreError{kServiceName + " did not confirm the save within " + secondsText(kCalendarsTime) +
                        "; the event may still appear in " + name + "."};
    }
    GError* raw = nullptr;
    gchar* savedUid = nullptr;
    const gboolean saved = e_cal_client_create_object_finish(calClient(read), created->result.get(), &savedUid, &raw);
    const GErrorPtr error(raw);
    const GCharPtr savedUidText(savedUid);
    if (!saved)
      return StoreError{"Could not save the event in " + name + ": " + sentence(messageOf(error.get(), "refused"))};
    return std::string(savedUidText ? savedUidText.get() : uid);
  }

  /// The registry, connected once per run, or why it cannot be reached in time. The registry is
  /// started first by name, as a desktop session's bus would start it: without that step a missing
  /// service reads as a registry without calendars.
  std::variant<ESourceRegistry*, StoreError> connectedRegistry(Deadline deadline) {
    if (registry_) return registry_.get();
    const auto unavailable = [](const std::string& why) {
      return StoreError{kServiceName + " is not available: " + why};
    };
    const auto late = [] {
      return StoreError{kServiceName + " did not answer within " + secondsText(kRegistryTime) + "."};
    };
    if (sessionBusAddress().empty()) return unavailable("there is no session bus.");

    const auto bus = std::make_shared<AsyncCall>();
    g_bus_get(G_BUS_TYPE_SESSION, bus->cancellable.get(), asyncCallReady, asyncCallData(bus));
    if (!waitForCalls(std::vector<AsyncCallPtr>{bus}, deadline)) return late();
    GError* raw = nullptr;
    connection_.reset(g_bus_get_finish(bus->result.get(), &raw));
    GErrorPtr error(raw);
    if (!connection_) return unavailable(sentence(messageOf(error.get(), "the session bus cannot be reached")));

    const auto started = std::make_shared<AsyncCall>();
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - DeadlineClock::now());
    g_dbus_connection_call(connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "StartServiceByName", g_variant_new("(su)", kRegistryName, 0u), G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(std::max<int64_t>(1, left.count())),
                           started->cancellable.get(), asyncCallReady, asyncCallData(started));
    if (!waitForCalls(std::vector<AsyncCallPtr>{started}, deadline)) return late();
    raw = nullptr;
    const GVariantPtr reply(g_dbus_connection_call_finish(connection_.get(), started->result.get(), &raw));
    error.reset(raw);
    if (!reply) {
      if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return late();
      if (error) g_dbus_error_strip_remote_error(error.get());
      return unavailable(sentence(messageOf(error.get(), "it could not be started")));
    }

    const auto call = std::make_shared<AsyncCall>();
    e_source_registry_new(call->cancellable.get(), asyncCallReady, asyncCallData(call));
    if (!waitForCalls(std::vector<AsyncCallPtr>{call}, deadline)) return late();
    raw = nullptr;
    registry_.reset(e_source_registry_new_finish(call->result.get(), &raw));
    error.reset(raw);
    if (!registry_) return unavailable(sentence(messageOf(error.get(), "no answer")));
    return registry_.get();
  }

  /// The enabled calendars selected for display, as the user's calendar program shows them.
  static std::vector<std::unique_ptr<CalendarRead>> selectedCalendars(ESourceRegistry* registry) {
    std::vector<std::unique_ptr<CalendarRead>> reads;
    const GObjectListPtr sources(e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_CALENDAR));
    for (GList* node = sources.get(); node; node = node->next) {
      auto* source = static_cast<ESource*>(node->data);
      auto* calendar = static_cast<ESourceSelectable*>(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
      if (!e_source_selectable_get_selected(calendar)) continue;
      auto read = std::make_unique<CalendarRead>();
      read->source = addRef(source);
      const GCharPtr name(e_source_dup_display_name(source));
      read->title = name ? name.get() : "";
      reads.push_back(std::move(read));
    }
    return reads;
  }

  GObjectPtr<GDBusConnection> connection_;  // the session bus, which libecal's calls use too
  GObjectPtr<ESourceRegistry> registry_;
};

}  // namespace

}  // namespace orvane::linux_evolution

// The module's exported names (exports.map).
extern "C" orvane::CalendarStore* orvane_make_evolution_calendar_store() {
  return new orvane::linux_evolution::EvolutionCalendarStore();
}

extern "C" bool orvane_evolution_registry_on_session_bus() {
  return orvane::linux_evolution::evolutionRegistryOnSessionBus();
}
