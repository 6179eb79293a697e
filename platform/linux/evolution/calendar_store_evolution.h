#pragma once

#include "platform/calendar_store.h"

namespace orvane::linux_evolution {

/// The loadable module that holds the store over evolution-data-server and the look for its
/// registry on the session bus, so that only a run that uses either maps libecal, GIO and their
/// libraries. It lies in `lib/orvane/` beside the programs' `bin/`.
inline constexpr const char* kStoreModuleFile = "libOrvaneEvolutionStore.so";
/// The module's exported names: orvane_make_evolution_calendar_store and
/// orvane_evolution_registry_on_session_bus.
inline constexpr const char* kStoreModuleEntry = "orvane_make_evolution_calendar_store";
using MakeStoreEntry = CalendarStore* (*)();
inline constexpr const char* kRegistryLookEntry = "orvane_evolution_registry_on_session_bus";
using RegistryLookEntry = bool (*)();

}  // namespace orvane::linux_evolution

/// The module's entry: a new store over evolution-data-server, owned by the caller (it has a
/// virtual destructor). Creating it reaches nothing; the first call for calendar data connects,
/// within bounds.
extern "C" orvane::CalendarStore* orvane_make_evolution_calendar_store();

/// The module's other entry: whether evolution-data-server's registry has an owner on the session
/// bus, a bounded look (0.5 s at most) that never starts the service, nor a bus.
extern "C" bool orvane_evolution_registry_on_session_bus();
