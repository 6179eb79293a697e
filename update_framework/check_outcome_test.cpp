// Tests what a feed means for the installed version and the notices that say so.
#include <gtest/gtest.h>

#include "update_framework/check_outcome.h"

namespace orvane::update_framework {

namespace {

// The smallest RSS 2.0 wrapper that parseReleaseFeed accepts: an rss root holding a channel.
std::string feedOf(const std::string& items) {
  return "<rss version=\"2.0\"><channel><title>Releases</title>" + items + "</channel></rss>";
}

std::string item(const std::string& version, const std::string& link) {
  return "<item><version>" + version + "</version><link>" + link + "</link></item>";
}

TEST(EvaluateFeed, ComparesTheNewestReleaseWithTheInstalledVersion) {
  // Versions compare by number rather than as text, so 1.10 beats 1.9 and is newer than the
  // installed 1.9.5. The item "x" has no usable version and is skipped.
  const auto update = evaluateFeed(
      feedOf(item("1.9", "https://o.app/1.9") + item("1.10", "https://o.app/1.10") + item("x", "https://o.app/x")),
      "1.9.5");
  ASSERT_TRUE(std::holds_alternative<UpdateAvailable>(update));
  EXPECT_EQ(std::get<UpdateAvailable>(update).version, "1.10");
  EXPECT_EQ(std::get<UpdateAvailable>(update).downloadPage, "https://o.app/1.10");

  // A plain http link is never openable. The update is still found, but downloadPage stays empty.
  const auto plainLink = evaluateFeed(feedOf(item("2.0", "http://o.app/2.0")), "1.0");
  ASSERT_TRUE(std::holds_alternative<UpdateAvailable>(plainLink));
  EXPECT_FALSE(std::get<UpdateAvailable>(plainLink).downloadPage);  // never offered to the browser

  // "1.10.0" equals "1.10", and "2.0b1" is not newer than "2.0". A feed with only "soon" has no
  // usable release, and "<html/>" is not RSS, so both fail.
  EXPECT_TRUE(std::holds_alternative<UpToDate>(evaluateFeed(feedOf(item("1.10.0", "")), "1.10")));
  EXPECT_TRUE(std::holds_alternative<UpToDate>(evaluateFeed(feedOf(item("2.0b1", "")), "2.0")));
  EXPECT_TRUE(std::holds_alternative<CheckFailed>(evaluateFeed(feedOf(item("soon", "")), "1.0")));
  EXPECT_TRUE(std::holds_alternative<CheckFailed>(evaluateFeed("<html/>", "1.0")));
}

TEST(NoticeFor, TellsAboutUpdatesAlwaysAndTheRestOnlyWhenAsked) {
  // The aggregate's order is feed URL, installed version, check interval, then application name.
  UpdateSettings settings{"https://o.app/f", "1.0", std::chrono::seconds(0), "Orvane"};
  const CheckOutcome update = UpdateAvailable{"2.0", "https://o.app/2.0"};
  // An available update gives the same notice whether or not the user asked.
  for (const bool asked : {true, false}) {
    const auto notice = noticeFor(update, asked, settings);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->summary, "Orvane 2.0 is available");
    EXPECT_EQ(notice->actionPage, "https://o.app/2.0");
  }
  EXPECT_FALSE(noticeFor(UpToDate{}, false, settings));
  EXPECT_FALSE(noticeFor(CheckFailed{"down"}, false, settings));
  EXPECT_EQ(noticeFor(UpToDate{}, true, settings)->summary, "Orvane is up to date");

  // Texts from the server reach the user as plain text; each platform shows them as such.
  const auto failed = noticeFor(CheckFailed{"<b>bad</b> & worse"}, true, settings);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->summary, "Orvane could not check for updates");
  EXPECT_EQ(failed->body, "<b>bad</b> & worse");
  EXPECT_FALSE(failed->actionPage);
}

TEST(NoticeFor, ShowsNeitherFormatControlsNorLinksThatHideWhereTheyGo) {
  const UpdateSettings settings{"https://o.app/f", "1.0", std::chrono::seconds(0), "Orvane"};
  // A right-to-left override would show "2.0\u202e1.9" as a different version.
  const auto update = evaluateFeed(feedOf(item("2.0\u202e\u2066 9.1\u2069", "https://o.app/2.0")), "1.0");
  ASSERT_TRUE(std::holds_alternative<UpdateAvailable>(update));
  const auto notice = noticeFor(update, false, settings);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->summary, "Orvane 2.0 9.1 is available");
  EXPECT_EQ(notice->actionPage, "https://o.app/2.0");

  // The expectation shows the marks dropped, the line separator turned into a space and the
  // invalid byte replaced by U+FFFD.
  const auto failed = noticeFor(CheckFailed{"bad\u200f\u2028line\xff"}, true, settings);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->body, "bad line\uFFFD");

  // A link with credentials, a line separator, an override character, plain http or a non-web
  // scheme is refused. The update is still offered each time, with no page in either the outcome
  // or the notice.
  for (const char* link : {"https://user:pw@o.app/2.0", "https://o.app/2.0\u2028x", "https://o.app/\u202e0.2",
                           "http://o.app/2.0", "javascript:alert(1)"}) {
    SCOPED_TRACE(link);
    const auto offered = evaluateFeed(feedOf(item("2.0", link)), "1.0");
    ASSERT_TRUE(std::holds_alternative<UpdateAvailable>(offered));
    EXPECT_FALSE(std::get<UpdateAvailable>(offered).downloadPage);
    EXPECT_FALSE(noticeFor(offered, true, settings)->actionPage);
  }
}

}  // namespace

}  // namespace orvane::update_framework
