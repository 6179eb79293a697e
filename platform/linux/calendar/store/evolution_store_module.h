#pragma once

#include <memory>

#include "platform/calendar_store.h"

namespace orvane::calendar_files {

/// The store over evolution-data-server, from its module in `<executable's folder>/../lib/orvane/`,
/// loaded at the first call and kept for the process's life. When the module cannot be loaded,
/// the store's calls fail as a store in a service fails: with a message naming the module and why.
std::unique_ptr<CalendarStore> loadEvolutionCalendarStore();

}  // namespace orvane::calendar_files
