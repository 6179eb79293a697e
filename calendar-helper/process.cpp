/*
 * Keeps the store and application handed to setProcessValues and gives out references to them.
 * Each call replaces, and so destroys, the previous pair.
 */
#include "calendar-helper/process.h"

namespace {
std::unique_ptr<CalendarStore> theStore;
std::unique_ptr<Application> theApplication;
}  // namespace

void setProcessValues(std::unique_ptr<CalendarStore> store, std::unique_ptr<Application> application) {
  theStore = std::move(store);
  theApplication = std::move(application);
}

CalendarStore& store() { return *theStore; }

Application& sharedApplication() { return *theApplication; }
