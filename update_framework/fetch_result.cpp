// The feed request's User-Agent and the failures a fetch reports, the same on every platform.
#include "update_framework/fetch_result.h"

#include "update_framework/release_feed.h"

namespace orvane::update_framework {

std::string feedUserAgent(const std::string& appName, const std::string& currentVersion) {
  // For example, "Orvane" and "1.0" give "Orvane/1.0 update check".
  return appName + "/" + currentVersion + " update check";
}

// Uses the same kFeedTooLarge sentence as parseReleaseFeed's size check, so a body that is too
// large reads the same whichever side catches it.
CheckFailed feedTooLarge() { return {kFeedTooLarge}; }

// 404 with "Not Found" gives "The update server answered 404 Not Found."; an empty phrase gives
// "answered 503." with no stray space.
CheckFailed serverAnswered(int status, std::string_view phrase) {
  return {"The update server answered " + std::to_string(status) + (phrase.empty() ? "" : " ") + std::string(phrase) +
          "."};
}

CheckFailed serverUnreachable(std::string_view why) {
  return {"The update server cannot be reached: " + std::string(why)};
}

CheckFailed deadlinePassed() {
  // The number comes from kFetchDeadline: at 60 seconds, "did not answer within 60 seconds."
  return {"The update server did not answer within " + std::to_string(kFetchDeadline.count()) + " seconds."};
}

CheckFailed redirectedNowhere() { return {"The update server redirected to nowhere."}; }

CheckFailed redirectedTooOften() { return {"The update server redirected too many times."}; }

CheckFailed redirectRefused() { return {"The update server redirected to an address that the updater does not use."}; }

CheckFailed invalidFeedAddress() { return {"The update feed's address is not valid."}; }

}  // namespace orvane::update_framework
