#pragma once

#include <memory>

#include "platform/calendar_store.h"

namespace orvane::evolution {

/// The store over evolution-data-server: the calendars the user selected for display, and the
/// registry's default calendar for new events. Creating it reaches nothing; the first call for
/// calendar data connects, within bounds.
std::unique_ptr<CalendarStore> makeEvolutionCalendarStore();

/// Whether evolution-data-server's registry has an owner on the session bus: a bounded look that
/// never starts the service, nor a bus.
bool evolutionRegistryOnSessionBus();

}  // namespace orvane::evolution
