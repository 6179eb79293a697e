#pragma once

#include "platform/application.h"
#include "platform/calendar_store.h"

namespace orvane::calendar_helper {

/// What the commands work with: the process's one calendar store and its application object,
/// made once by main and kept until the process ends. Tests hand in fakes.
struct Services {
  CalendarStore& store;
  Application& application;
};

}  // namespace orvane::calendar_helper
