// A private connection to the system bus, made within a deadline.
//
// GDBus offers no timeout for making a connection: the handshake and the Hello call wait as long
// as the peer keeps the socket open. The handshake therefore runs asynchronously, completing on a
// private context that only this wait iterates, and is cancelled at the deadline.
#include "platform/linux/location/system_bus_connection.h"

#include <memory>

using namespace orvane::linux_support;

namespace orvane::linux_location {

namespace {

struct Attempt {
  bool done = false;
  bool initialised = false;
  std::string error;
};
using AttemptRef = std::shared_ptr<Attempt>;

void onInitialised(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<AttemptRef> attempt(static_cast<AttemptRef*>(data));
  GError* raw = nullptr;
  (*attempt)->initialised = g_async_initable_init_finish(G_ASYNC_INITABLE(source), result, &raw) != FALSE;
  const GErrorPtr error(raw);
  if (error) (*attempt)->error = error->message;
  (*attempt)->done = true;
}

// Runs `context` until the attempt is done or `deadline` has passed.
void runUntil(GMainContext* context, const Attempt& attempt, Deadline deadline) {
  using namespace std::chrono;
  const auto left = duration_cast<milliseconds>(deadline - DeadlineClock::now()).count();
  if (attempt.done || left <= 0) return;
  bool expired = false;
  const AttachedGSourcePtr timer(g_timeout_source_new(static_cast<guint>(left)));
  g_source_set_callback(
      timer.get(),
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired, nullptr);
  g_source_attach(timer.get(), context);
  while (!attempt.done && !expired) g_main_context_iteration(context, TRUE);
}

}  // namespace

std::variant<GObjectPtr<GDBusConnection>, std::string> connectSystemBus(Deadline deadline) {
  GError* raw = nullptr;
  const GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &raw));
  const GErrorPtr addressError(raw);
  if (!address) return std::string(addressError ? addressError->message : "The system bus has no address.");

  // Made here, so that GDBus delivers "closed" on the caller's context; only the handshake's
  // completion goes to the private one.
  const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  GObjectPtr<GDBusConnection> connection(
      G_DBUS_CONNECTION(g_object_new(G_TYPE_DBUS_CONNECTION, "address", address.get(), "flags", flags, nullptr)));
  const GMainContextPtr context(g_main_context_new());
  const GObjectPtr<GCancellable> cancellable(g_cancellable_new());
  const auto attempt = std::make_shared<Attempt>();
  g_main_context_push_thread_default(context.get());
  g_async_initable_init_async(G_ASYNC_INITABLE(connection.get()), G_PRIORITY_DEFAULT, cancellable.get(), onInitialised,
                              new AttemptRef(attempt));
  g_main_context_pop_thread_default(context.get());

  runUntil(context.get(), *attempt, deadline);
  if (!attempt->done) {
    // A handshake waiting on its socket ends at once when cancelled; a Hello that is never
    // answered cannot be cancelled and is left to finish on its own.
    g_cancellable_cancel(cancellable.get());
    runUntil(context.get(), *attempt, DeadlineClock::now() + std::chrono::milliseconds(50));
    return std::string("The system bus did not answer in time.");
  }
  if (!attempt->initialised) return attempt->error;
  return connection;
}

}  // namespace orvane::linux_location
