#pragma once

namespace orvane::linux_evolution {

// The registry's well-known name, from the service files that evolution-data-server installs.
inline constexpr const char* kRegistryName = "org.gnome.evolution.dataserver.Sources5";

/// Whether evolution-data-server's registry has an owner on the session bus: a bounded look that
/// never starts the service, nor a bus.
bool evolutionRegistryOnSessionBus();

}  // namespace orvane::linux_evolution
