// The host's two C entry points to the update framework.
//
// One updater controller per process, started on demand.
#include "platform/software_updater.h"

using namespace orvane;

#define ORVANE_EXPORT extern "C" __attribute__((visibility("default")))

namespace orvane::updater_bridge {

namespace {

// The one process-wide controller. Set by the first start that obtains one and never released:
// it lives until the process ends, so no destructor runs while the host's loop may still call
// into it. The host calls from its main thread only, so there is no lock.
StandardUpdaterController* updaterController = nullptr;

}  // namespace

}  // namespace orvane::updater_bridge

using orvane::updater_bridge::updaterController;

ORVANE_EXPORT void OrvaneUpdaterStart() {
  if (updaterController != nullptr) return;
  // No usable settings yield no controller; a later call tries again.
  updaterController = makeStandardUpdaterController(true, nullptr, nullptr).release();
}

ORVANE_EXPORT void OrvaneUpdaterCheckNow() {
  if (updaterController == nullptr) OrvaneUpdaterStart();
  if (updaterController != nullptr) updaterController->checkForUpdates(nullptr);
}
