// What a fetched feed means for the installed version, and what the user is told of it.
#include "update_framework/check_outcome.h"

#include "update_framework/overloaded.h"
#include "update_framework/release_feed.h"
#include "update_framework/shown_text.h"
#include "update_framework/url_policy.h"
#include "update_framework/version_order.h"

namespace orvane::update_framework {

// A parse error becomes CheckFailed with the parser's sentence. newestRelease skips unusable
// versions, so a feed whose items all lack one fails instead of counting as up to date.
CheckOutcome evaluateFeed(std::string_view feed, const std::string& currentVersion) {
  auto parsed = parseReleaseFeed(feed);
  if (auto* error = std::get_if<FeedError>(&parsed)) return CheckFailed{error->reason};
  const auto newest = newestRelease(std::get<std::vector<Release>>(parsed));
  if (!newest) return CheckFailed{"The update feed lists no release with a version."};
  // An equal version counts as up to date; the tests expect "1.10.0" against an installed "1.10"
  // to give UpToDate.
  if (compareVersions(newest->version, currentVersion) <= 0) return UpToDate{};
  UpdateAvailable update{newest->version, std::nullopt};
  // A link that isOpenableDownloadPage refuses is dropped, but the update is still reported, only
  // without a page to open.
  if (isOpenableDownloadPage(newest->link)) update.downloadPage = newest->link;
  return update;
}

std::optional<Notice> noticeFor(const CheckOutcome& outcome, bool userInitiated, const UpdateSettings& settings) {
  const std::string& app = settings.appName;
  const std::string installed = "You have version " + settings.currentVersion + ".";
  // Only UpdateAvailable produces a notice whatever userInitiated is; the other two outcomes stay
  // silent after an automatic check.
  auto notice = std::visit(
      Overloaded{
          [&](const UpdateAvailable& update) -> std::optional<Notice> {
            const bool page = update.downloadPage.has_value();
            // The body mentions Download only when a page exists, which keeps it in step with
            // actionPage.
            return Notice{app + " " + update.version + " is available",
                          installed + (page ? " Choose Download to open its download page." : ""), update.downloadPage};
          },
          [&](const UpToDate&) -> std::optional<Notice> {
            if (!userInitiated) return std::nullopt;
            return Notice{app + " is up to date", installed + " It is the newest version available.", std::nullopt};
          },
          [&](const CheckFailed& failure) -> std::optional<Notice> {
            if (!userInitiated) return std::nullopt;
            return Notice{app + " could not check for updates", failure.reason, std::nullopt};
          },
      },
      outcome);
  // The version and the reasons come from the feed and its server.
  if (notice) {
    // shownText runs after the notice is built, so the application name and the installed-version
    // sentence pass through it along with the feed's text.
    notice->summary = shownText(notice->summary);
    notice->body = shownText(notice->body);
  }
  return notice;
}

}  // namespace orvane::update_framework
