#pragma once

#include "platform/calendar_store.h"

namespace orvane::evolution {

/// The loadable module that holds the store over evolution-data-server, so that only a run that
/// uses it maps libecal and its libraries. It lies in `lib/orvane/` beside the programs' `bin/`.
inline constexpr const char* kStoreModuleFile = "libOrvaneEvolutionStore.so";
/// The module's one exported name: orvane_make_evolution_calendar_store.
inline constexpr const char* kStoreModuleEntry = "orvane_make_evolution_calendar_store";
using MakeStoreEntry = CalendarStore* (*)();

/// Whether evolution-data-server's registry has an owner on the session bus: a bounded look that
/// never starts the service, nor a bus. In the program, without the module.
bool evolutionRegistryOnSessionBus();

}  // namespace orvane::evolution

/// The module's entry: a new store over evolution-data-server, owned by the caller (it has a
/// virtual destructor). Creating it reaches nothing; the first call for calendar data connects,
/// within bounds.
extern "C" orvane::CalendarStore* orvane_make_evolution_calendar_store();
