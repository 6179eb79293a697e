#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

/// One release listed in an update feed, as the feed gives it (nothing is checked yet).
struct Release {
  std::string version;
  std::string link;  // the release's page, where the user downloads it
};

struct FeedError {
  std::string reason;  // a sentence for the user
};

/// Reads an RSS 2.0 update feed: rss > channel > item, one release per item. An item's version
/// is the text of its child element named "version" in any namespace (<orvane:version>,
/// <sparkle:version>, <version>), else an attribute named "version" on its <enclosure>; its link
/// is the text of <link>. Entities other than XML's own are refused, so nothing is expanded or
/// fetched from outside the document.
std::variant<std::vector<Release>, FeedError> parseReleaseFeed(std::string_view xml);

/// The release with the highest version among those whose version is usable; the first of
/// equal ones.
std::optional<Release> newestRelease(const std::vector<Release>& releases);
