#pragma once

#include <memory>

#include "platform/calendar_store.h"

namespace orvane::calendar_files {

/// The store over evolution-data-server, from its module in `<executable's folder>/../lib/orvane/`,
/// loaded at the first call and kept for the process's life. When the module cannot be loaded,
/// the store's calls fail as a store in a service fails: with a message naming the module and why.
std::unique_ptr<CalendarStore> loadEvolutionCalendarStore();

/// Whether evolution-data-server's registry has an owner on the session bus, asked of the same
/// module (loaded at the first call, as above). False when the module cannot be loaded: a run
/// without it cannot use that store, so the choice goes on as without the service.
bool evolutionRegistryFoundByModule();

}  // namespace orvane::calendar_files
