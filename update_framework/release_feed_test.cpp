// Tests the release feed reader on well-formed, odd and hostile feeds.
#include <gtest/gtest.h>

#include <ctime>

#include "update_framework/release_feed.h"

namespace orvane::update_framework {

namespace {

// Parses `feed` and reports any FeedError's reason as a non-fatal failure. On an error it returns
// an empty vector, so the caller's size check fails instead of the test crashing on a missing
// alternative.
std::vector<Release> releasesOf(const std::string& feed) {
  auto parsed = parseReleaseFeed(feed);
  if (auto* error = std::get_if<FeedError>(&parsed)) ADD_FAILURE() << error->reason;
  auto* releases = std::get_if<std::vector<Release>>(&parsed);
  return releases ? *releases : std::vector<Release>{};
}

TEST(ParseReleaseFeed, ReadsEachItemsVersionAndLink) {
  // Each item below checks one reading rule. Versions and links come from items only, not from the
  // channel's own title or link. Surrounding spaces in " 1.2 " are trimmed. "&#46;" becomes ".",
  // and "&amp;" becomes "&". A raw "&" inside CDATA does not break the parse. An enclosure
  // attribute counts under any prefix, here "s:version". A plain DOCTYPE with no internal subset
  // is accepted.
  const auto releases = releasesOf(R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE rss>
<rss version="2.0" xmlns:orvane="https://orvane.app/xmlns/update" xmlns:s="urn:other">
  <channel>
    <title>Orvane releases</title>
    <link>https://orvane.app/</link>
    <item><title>Orvane 1.2</title><orvane:version> 1.2 </orvane:version>
      <link>https://orvane.app/download/1.2</link>
      <description><![CDATA[<p>Fixes & more</p>]]></description></item>
    <item><s:version>1.3&#46;1</s:version><link>https://orvane.app/d?v=1.3&amp;os=linux</link></item>
    <item><enclosure url="https://orvane.app/x.tar" length="1" s:version="1.1"/></item>
    <item><version>1.0</version><enclosure s:version="9.9"/></item>
    <item><title>no version</title></item>
  </channel>
</rss>)");
  // Five items give five releases: the item without a version is kept rather than dropped.
  ASSERT_EQ(releases.size(), 5u);
  EXPECT_EQ(releases[0].version, "1.2");
  EXPECT_EQ(releases[0].link, "https://orvane.app/download/1.2");
  EXPECT_EQ(releases[1].version, "1.3.1");
  EXPECT_EQ(releases[1].link, "https://orvane.app/d?v=1.3&os=linux");
  EXPECT_EQ(releases[2].version, "1.1");
  // The enclosure's url is not taken as the link: an item with no <link> has an empty one.
  EXPECT_EQ(releases[2].link, "");
  EXPECT_EQ(releases[3].version, "1.0");  // the element wins over the enclosure
  // An empty version is kept here. Choosing among releases is left to newestRelease, which passes
  // over versions it cannot use.
  EXPECT_EQ(releases[4].version, "");
}

TEST(ParseReleaseFeed, RefusesWhatIsNotAnRssFeed) {
  struct Case {
    const char* feed;
    const char* reason;
  };
  // Each case pairs a feed with a phrase its refusal must contain. The cases cover empty input,
  // JSON, an unclosed document, two root elements, an invalid UTF-8 byte, roots other than rss,
  // and an rss element with no channel.
  const Case cases[] = {
      {"", "not valid XML"},
      {"{\"version\": \"2.0\"}", "not valid XML"},
      {"<rss><channel><item>", "not valid XML"},
      {"<rss><channel></channel></rss><rss/>", "not valid XML"},
      {"<!DOCTYPE rss [<!ENTITY a \"aaaa\">]><rss><channel>&a;</channel></rss>", "not valid XML"},
      {"<rss>\xff</rss>", "not valid XML"},
      {"<html><body>Not found</body></html>", "not an RSS feed"},
      {"<feed xmlns=\"http://www.w3.org/2005/Atom\"/>", "not an RSS feed"},
      {"<rss version=\"2.0\"/>", "not an RSS feed"},
      // Entities are never expanded: neither nested ones nor ones from outside the document.
      {"<!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><rss><channel><item><version>&c;</version></item>"
       "</channel></rss>",
       "declares entities"},
      {"<!DOCTYPE rss [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><rss><channel>&x;</channel></rss>",
       "declares entities"},
      {"<!DOCTYPE rss [<!ENTITY % p SYSTEM \"http://127.0.0.1/e.dtd\"> %p;]><rss><channel/></rss>",
       "declares entities"},
      {"<!DOCTYPE rss SYSTEM \"http://127.0.0.1/rss.dtd\"><rss><channel>&x;</channel></rss>", "undeclared entity"},
      // Nor are attribute defaults, which would hand one declared value to every element.
      {"<!DOCTYPE rss [<!ATTLIST enclosure version CDATA \"9.9\">]><rss><channel><item><enclosure/></item>"
       "</channel></rss>",
       "declares attribute lists"},
      {"<!DOCTYPE rss [<!ATTLIST item id ID #IMPLIED>]><rss><channel/></rss>", "declares attribute lists"},
      {"<rss><channel>&x;</channel></rss>", "not valid XML"},
  };
  for (const auto& [feed, reason] : cases) {
    SCOPED_TRACE(feed);
    const auto parsed = parseReleaseFeed(feed);
    // ASSERT returns from the whole test, so the cases after a feed that was wrongly accepted are
    // not run.
    ASSERT_TRUE(std::holds_alternative<FeedError>(parsed));
    // Only a substring of the reason is checked, so the full sentence can wrap the phrase.
    EXPECT_NE(std::get<FeedError>(parsed).reason.find(reason), std::string::npos) << std::get<FeedError>(parsed).reason;
  }
}

TEST(ParseReleaseFeed, ReadsUpToOneMebibyte) {
  const std::string head = "<rss><channel><item><version>2.0</version></item>";
  const std::string tail = "</channel></rss>";
  // Exactly kMaxFeedBytes long: 1,048,576 bytes, made of 49 bytes of head, 16 of tail and
  // 1,048,511 spaces. A feed exactly at the cap must be read.
  std::string feed = head + std::string(kMaxFeedBytes - head.size() - tail.size(), ' ') + tail;
  EXPECT_EQ(releasesOf(feed).size(), 1u);
  // One more space makes 1,048,577 bytes, one over the cap, which must be refused as too large.
  feed.insert(head.size(), " ");
  const auto parsed = parseReleaseFeed(feed);
  ASSERT_TRUE(std::holds_alternative<FeedError>(parsed));
  EXPECT_NE(std::get<FeedError>(parsed).reason.find("larger than"), std::string::npos);
}

// This thread's processor time: what the parse costs, however busy the machine.
double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  // Joins seconds and nanoseconds: for example, 2 s and 500,000,000 ns give 2.5.
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Every shape of feed within the cap is read in linear time: what the reader does per element
// and per attribute stays proportional to what the document itself holds.
TEST(ParseReleaseFeed, ReadsAnyFeedWithinTheCapQuickly) {
  // Appends whole copies of `part` while they fit in `budget`, never a cut copy. For example, a
  // 12-byte part in 30 bytes gives two copies, 24 bytes.
  const auto repeated = [](std::string_view part, std::size_t budget) {
    std::string all;
    while (all.size() + part.size() <= budget) all += part;
    return all;
  };
  // Leaves 200 bytes under the cap for the head, tail and other markup around the repeated parts.
  const std::size_t room = kMaxFeedBytes - 200;
  const std::string head = "<rss><channel><item>", tail = "</item></channel></rss>";
  // Two such runs of nines, one as an attribute and one as element text, together fill nearly all
  // of the room.
  const std::string big(room / 2, '9');
  // The shapes stress different work: 40,000 enclosures sharing one declared default, many
  // attributes that need trimming, two huge version texts, about 174,000 unclosed nested elements,
  // many small items, and many version elements in one item.
  const std::string feeds[] = {
      // One declared default for 40,000 enclosures, which expat would copy into each: refused at
      // once.
      "<!DOCTYPE rss [<!ATTLIST enclosure version CDATA \"" + std::string(400'000, '9') + "\">]>" + head +
          repeated("<enclosure/>", 40'000 * 12) + tail,
      head + repeated("<enclosure version=\" 1 \"/>", room) + tail,
      head + "<enclosure version=\"" + big + "\"/><version>" + big + "</version>" + tail,
      head + repeated("<a>", room / 2) + tail,
      "<rss><channel>" + repeated("<item><version>1</version><link>x</link></item>", room) + "</channel></rss>",
      head + repeated("<version>1</version>", room) + tail,
  };
  for (const std::string& feed : feeds) {
    SCOPED_TRACE(feed.substr(0, 60));
    // Each feed must stay within the cap, otherwise the size check would refuse it before any
    // parsing and the timing would prove nothing.
    ASSERT_LE(feed.size(), kMaxFeedBytes);
    const double started = cpuSeconds();
    // The result is dropped: only the cost of the parse is measured.
    parseReleaseFeed(feed);
    EXPECT_LT(cpuSeconds() - started, 1.0);
  }
}

TEST(NewestRelease, PicksTheHighestUsableVersion) {
  const std::vector<Release> releases = {
      {"1.9", "a"},
      {"latest", "b"},
      {"1.10", "c"},
      {"", "d"},
      {"1.10.0", "e"},
      {"1.10b3", "f"},
      {std::string(80, '9'), "g"},
  };
  const auto newest = newestRelease(releases);
  ASSERT_TRUE(newest);
  // "1.10" beats "1.9", so versions compare by number, not as text. "1.10.0" does not outrank the
  // earlier "1.10", and neither "1.10b3" nor the 80-digit version wins.
  EXPECT_EQ(newest->link, "c");
  // When no version is usable, there is no newest release.
  EXPECT_FALSE(newestRelease({{"latest", "x"}, {"", "y"}}));
}

}  // namespace

}  // namespace orvane::update_framework
