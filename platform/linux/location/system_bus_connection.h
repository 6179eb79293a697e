#pragma once

#include <chrono>
#include <string>
#include <variant>

#include <gio/gio.h>

#include "platform/deadline.h"
#include "platform/linux/support/glib_handles.h"

namespace orvane::linux_location {

/// A private connection to the system bus (from DBUS_SYSTEM_BUS_ADDRESS, else the default
/// address), authenticated and registered with the bus daemon before `deadline`; otherwise the
/// reason as text. A peer that accepts and then stays silent costs the wait up to the deadline,
/// never more. The connection's "closed" signal is delivered on the caller's thread-default
/// context.
std::variant<linux_support::GObjectPtr<GDBusConnection>, std::string> connectSystemBus(Deadline deadline);

}  // namespace orvane::linux_location
