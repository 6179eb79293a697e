#pragma once

#include <memory>

#include "platform/software_updater.h"
#include "update_framework/update_settings.h"
#include "update_framework/updater_platform.h"

namespace orvane::update_framework {

/// The standard updater controller over a platform's back ends: checks the feed when asked and,
/// once started, on its schedule; tells the user what a check found. It never downloads or runs
/// what a release offers. Created and used on the host's thread.
std::unique_ptr<StandardUpdaterController> makeFeedUpdaterController(UpdateSettings settings, UpdaterPlatform platform,
                                                                     bool startingUpdater);

/// Logs why there is no updater: a detail when the host keeps no settings, a problem when the
/// settings it keeps cannot be used.
void logNoUpdater(UpdateLog& log, const SettingsProblem& problem);

}  // namespace orvane::update_framework
