// libFuzzer target: one update feed of any content, read and judged as a check would.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update_framework/check_outcome.h"
#include "update_framework/release_feed.h"
#include "update_framework/shown_text.h"
#include "update_framework/url_policy.h"
#include "update_framework/version_order.h"

using namespace orvane::update_framework;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view feed(reinterpret_cast<const char*>(data), size);
  const auto parsed = parseReleaseFeed(feed);
  if (const auto* releases = std::get_if<std::vector<Release>>(&parsed)) {
    for (const Release& release : *releases) {
      // The order is total: a version equals itself and comparing both ways agrees.
      if (compareVersions(release.version, release.version) != 0) std::abort();
      if ((compareVersions(release.version, "1.0") < 0) != (compareVersions("1.0", release.version) > 0)) std::abort();
      (void)isAllowedFeedUrl(release.link);
    }
  }
  const UpdateSettings settings{"https://o.app/feed.xml", "1.0", std::chrono::seconds(0), "Orvane"};
  const auto notice = noticeFor(evaluateFeed(feed, settings.currentVersion), true, settings);
  if (!notice) std::abort();  // a check the user asked for always tells them something
  if (shownText(notice->summary) != notice->summary || shownText(notice->body) != notice->body) std::abort();
  if (notice->actionPage && !isOpenableDownloadPage(*notice->actionPage)) std::abort();
  return 0;
}
