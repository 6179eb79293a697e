#pragma once

#include <string>

namespace orvane::evolution {

// The registry's well-known name, from the service files that evolution-data-server installs.
inline constexpr const char* kRegistryName = "org.gnome.evolution.dataserver.Sources5";

/// The address of the session bus when there is one: DBUS_SESSION_BUS_ADDRESS, else the runtime
/// folder's `bus` socket; empty otherwise.
std::string sessionBusAddress();

}  // namespace orvane::evolution
