// The standard updater controller on macOS, put together from the Foundation and AppKit back ends.
//
// The settings come from the host's Info.plist, the feed is fetched with NSURLSession, the main
// dispatch queue holds the timer and the outcomes, alerts tell the user, os_log keeps the log.
#import <Foundation/Foundation.h>

#include "platform/darwin/update_framework/back_ends.h"
#include "platform/software_updater.h"
#include "update_framework/feed_updater.h"

using namespace orvane::darwin_update_framework;
using namespace orvane::update_framework;

namespace orvane {

// Defined where platform/software_updater.h declares it, beside the interface.
std::unique_ptr<StandardUpdaterController> makeStandardUpdaterController(bool startingUpdater, UpdaterDelegate*,
                                                                         UserDriverDelegate*) {
  auto log = makeOsLogUpdateLog();
  auto read = readBundleUpdateSettings();
  if (const auto* problem = std::get_if<SettingsProblem>(&read)) {
    logNoUpdater(*log, *problem);
    return nullptr;
  }
  auto settings = std::get<UpdateSettings>(std::move(read));
  UpdaterPlatform platform{makeDispatchHostLoop(), makeUrlSessionFeedFetcher(settings), makeAlertUserNotifier(),
                           std::move(log)};
  return makeFeedUpdaterController(std::move(settings), std::move(platform), startingUpdater);
}

}  // namespace orvane
