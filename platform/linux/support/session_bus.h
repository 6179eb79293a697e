#pragma once

#include <string>

namespace orvane::linux_support {

/// The address of the session bus when there is one: DBUS_SESSION_BUS_ADDRESS, else the runtime
/// folder's `bus` socket; empty otherwise. GLib alone, so that a program can tell that there is no
/// bus without mapping GIO.
std::string sessionBusAddress();

}  // namespace orvane::linux_support
