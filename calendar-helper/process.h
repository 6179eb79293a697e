#pragma once

#include <memory>

#include "platform/application.h"
#include "platform/calendar_store.h"

// The process-wide platform values of calendar-helper: set once by main at start (tests set
// them to fakes) and kept until the process ends.

void setProcessValues(std::unique_ptr<CalendarStore> store, std::unique_ptr<Application> application);

/// The one calendar store of the process.
CalendarStore& store();

/// The shared application object.
Application& sharedApplication();
