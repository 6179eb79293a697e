// Looks whether evolution-data-server's registry is on the session bus that is there.
#include "platform/linux/evolution/evolution_bus.h"

#include <string>

#include <gio/gio.h>

#include "platform/linux/evolution/evolution_calls.h"
#include "platform/linux/support/glib_handles.h"
#include "platform/linux/support/session_bus.h"

using namespace orvane::linux_support;

namespace orvane::linux_evolution {

namespace {

// NameHasOwner never starts the service; the whole look for it takes at most this.
constexpr auto kLookTime = std::chrono::milliseconds(500);

}  // namespace

bool evolutionRegistryOnSessionBus() {
  const std::string address = sessionBusAddress();
  // An empty address means no bus to ask; false is returned without starting one.
  if (address.empty()) return false;
  const auto deadline = EvolutionClock::now() + kLookTime;
  const auto opened = std::make_shared<AsyncCall>();
  g_dbus_connection_new_for_address(address.c_str(),
                                    static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                    nullptr, opened->cancellable.get(), asyncCallReady, asyncCallData(opened));
  // On timeout the open has already been cancelled, and its record outlives this return until its
  // callback runs.
  if (!waitForCalls(std::vector<AsyncCallPtr>{opened}, deadline)) return false;
  GError* raw = nullptr;
  const GObjectPtr<GDBusConnection> connection(g_dbus_connection_new_for_address_finish(opened->result.get(), &raw));
  GErrorPtr error(raw);
  // A failed open yields false; `error` only releases the error.
  if (!connection) return false;

  const auto asked = std::make_shared<AsyncCall>();
  // NO_AUTO_START keeps the bus from activating the registry. The call's own timeout is 500 ms,
  // but the shared deadline, already partly spent on the open, ends the wait first.
  g_dbus_connection_call(connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", g_variant_new("(s)", kRegistryName), G_VARIANT_TYPE("(b)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<gint>(kLookTime.count()),
                         asked->cancellable.get(), asyncCallReady, asyncCallData(asked));
  bool owned = false;
  // A call that times out or fails leaves `owned` false.
  if (waitForCalls(std::vector<AsyncCallPtr>{asked}, deadline)) {
    raw = nullptr;
    const GVariantPtr reply(g_dbus_connection_call_finish(connection.get(), asked->result.get(), &raw));
    error.reset(raw);
    if (reply) {
      gboolean value = FALSE;
      g_variant_get(reply.get(), "(b)", &value);
      owned = value != FALSE;
    }
  }
  // The connection is not shared, so it is closed here, without waiting for the close to finish.
  g_dbus_connection_close(connection.get(), nullptr, nullptr, nullptr);
  return owned;
}

}  // namespace orvane::linux_evolution
