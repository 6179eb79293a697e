#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvane::update_framework {

/// The largest feed the updater reads; a longer one fails the check.
constexpr std::size_t kMaxFeedBytes = 1 << 20;
constexpr const char* kFeedTooLarge = "The update feed is larger than the 1 MiB the updater reads.";

/// One release listed in an update feed, as the feed gives it (nothing is checked yet).
struct Release {
  std::string version;
  std::string link;  // the release's page, where the user downloads it
};

struct FeedError {
  std::string reason;  // a sentence for the user
};

/// Reads an RSS 2.0 update feed of at most kMaxFeedBytes: rss > channel > item, one release per
/// item. An item's version is the text of its child element named "version" in any namespace
/// (<orvane:version>, <sparkle:version>, <version>), else an attribute named "version" on its
/// <enclosure>; its link is the text of <link>. A document that declares entities is refused,
/// so nothing is expanded or fetched from outside the document.
std::variant<std::vector<Release>, FeedError> parseReleaseFeed(std::string_view xml);

/// The release with the highest version among those whose version is usable; the first of
/// equal ones.
std::optional<Release> newestRelease(const std::vector<Release>& releases);

}  // namespace orvane::update_framework
