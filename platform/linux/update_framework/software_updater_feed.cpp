// The update framework's standard updater controller on Linux: the settings from a key file
// beside the libraries, the feed fetched with libsoup on a thread of the framework's own, the
// host's GLib main context for the timer and the outcomes, desktop notifications for the user.
#include "platform/linux/update_framework/desktop_notifier_dbus.h"
#include "platform/linux/update_framework/feed_check_thread.h"
#include "platform/linux/update_framework/host_loop_glib.h"
#include "platform/linux/update_framework/update_log_glib.h"
#include "platform/linux/update_framework/update_settings_keyfile.h"
#include "platform/software_updater.h"
#include "update-framework/feed_updater.h"

using namespace orvane;

std::unique_ptr<StandardUpdaterController> orvane::makeStandardUpdaterController(bool startingUpdater, UpdaterDelegate*,
                                                                                 UserDriverDelegate*) {
  auto log = makeGLibUpdateLog();
  auto read = readUpdateSettings(updateSettingsPath());
  if (const auto* problem = std::get_if<SettingsProblem>(&read)) {
    logNoUpdater(*log, *problem);
    return nullptr;
  }
  auto settings = std::get<UpdateSettings>(std::move(read));
  UpdaterPlatform platform{makeGLibHostLoop(), std::make_unique<FeedCheckThread>(settings),
                           makeDesktopUserNotifier(settings.appName), std::move(log)};
  return makeFeedUpdaterController(std::move(settings), std::move(platform), startingUpdater);
}
