// The standard updater controller on Linux, put together from the GLib back ends.
//
// The settings come from a key file beside the libraries, the feed is fetched with libsoup on a
// thread of the framework's own, the host's GLib main context holds the timer and the outcomes,
// and desktop notifications tell the user.
#include "platform/linux/update_framework/feed_fetcher_soup.h"
#include "platform/linux/update_framework/host_loop_glib.h"
#include "platform/linux/update_framework/update_log_glib.h"
#include "platform/linux/update_framework/update_settings_keyfile.h"
#include "platform/linux/update_framework/user_notifier_dbus.h"
#include "platform/software_updater.h"
#include "update_framework/feed_updater.h"

using namespace orvane::linux_update_framework;
using namespace orvane::update_framework;

namespace orvane {

// Defined where platform/software_updater.h declares it, beside the interface.
std::unique_ptr<StandardUpdaterController> makeStandardUpdaterController(bool startingUpdater, UpdaterDelegate*,
                                                                         UserDriverDelegate*) {
  auto log = makeGLibUpdateLog();
  auto read = readUpdateSettings(updateSettingsPath());
  if (const auto* problem = std::get_if<SettingsProblem>(&read)) {
    logNoUpdater(*log, *problem);
    return nullptr;
  }
  auto settings = std::get<UpdateSettings>(std::move(read));
  UpdaterPlatform platform{makeGLibHostLoop(), std::make_unique<SoupFeedFetcher>(settings),
                           makeDBusUserNotifier(settings.appName), std::move(log)};
  return makeFeedUpdaterController(std::move(settings), std::move(platform), startingUpdater);
}

}  // namespace orvane
