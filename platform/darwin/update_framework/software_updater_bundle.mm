// The update framework's standard updater controller on macOS: the settings from the host's
// Info.plist, the feed fetched with NSURLSession, the main dispatch queue for the timer and the
// outcomes, alerts for the user and os_log.
#import <Foundation/Foundation.h>

#include "platform/darwin/update_framework/back_ends.h"
#include "platform/software_updater.h"
#include "update-framework/feed_updater.h"

using namespace orvane;

std::unique_ptr<StandardUpdaterController> orvane::makeStandardUpdaterController(bool startingUpdater, UpdaterDelegate*,
                                                                                 UserDriverDelegate*) {
  auto log = makeOsUpdateLog();
  auto read = readBundleUpdateSettings();
  if (const auto* problem = std::get_if<SettingsProblem>(&read)) {
    logNoUpdater(*log, *problem);
    return nullptr;
  }
  auto settings = std::get<UpdateSettings>(std::move(read));
  UpdaterPlatform platform{makeMainQueueHostLoop(), makeUrlSessionFeedFetcher(settings), makeAlertUserNotifier(),
                           std::move(log)};
  return makeFeedUpdaterController(std::move(settings), std::move(platform), startingUpdater);
}
