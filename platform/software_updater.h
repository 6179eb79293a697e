#pragma once

#include <memory>

namespace orvane {

/// The software-update framework's delegates. The programs supply none: they pass nullptr and
/// get the framework's standard behaviour and standard user interface.
class UpdaterDelegate;
class UserDriverDelegate;

/// The framework's standard updater controller: it owns the application's updater and, once
/// started, checks for updates on its own schedule and tells the user about what it finds.
/// Abstract so that callers depend on the framework's interface only.
class StandardUpdaterController {
 public:
  virtual ~StandardUpdaterController() = default;
  /// Runs a user-initiated update check, as a "Check for Updates…" menu command starts it. The
  /// check runs in the background and reports to the user in every case: an update, no update,
  /// or why the check failed. `sender` is the control that asked; it may be nullptr.
  virtual void checkForUpdates(const void* sender) = 0;
};

/// Creates the standard updater controller for the host application and, when
/// `startingUpdater` is set, starts its updater at once: automatic checks begin on the host's
/// main loop. A controller that is not started still checks when asked. Returns nullptr when
/// the host has no usable update settings: then there is no updater.
std::unique_ptr<StandardUpdaterController> makeStandardUpdaterController(bool startingUpdater,
                                                                         UpdaterDelegate* updaterDelegate,
                                                                         UserDriverDelegate* userDriverDelegate);

}  // namespace orvane
