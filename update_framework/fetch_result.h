#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <variant>

#include "update_framework/check_outcome.h"

namespace orvane::update_framework {

/// The feed's body, or why it could not be had.
using FetchResult = std::variant<std::string, CheckFailed>;

/// How every platform fetches a feed: a GET of at most kMaxFeedBytes (release_feed.h), at most
/// kMaxRedirects redirects, each to an address that isAllowedFeedUrl accepts, no more than
/// kNetworkTimeout of silence and no more than kFetchDeadline in all.
constexpr int kMaxRedirects = 5;
constexpr std::chrono::seconds kNetworkTimeout{30};
constexpr std::chrono::seconds kFetchDeadline{60};

/// The Accept header of the request.
constexpr const char* kFeedMediaTypes = "application/rss+xml, application/xml;q=0.9, */*;q=0.5";

/// The User-Agent header of the request: "<app name>/<version> update check".
std::string feedUserAgent(const std::string& appName, const std::string& currentVersion);

/// Why a fetch failed, in the sentences the user is told.
CheckFailed feedTooLarge();
CheckFailed serverAnswered(int status, std::string_view phrase);  // phrase may be empty
CheckFailed serverUnreachable(std::string_view why);
CheckFailed deadlinePassed();
CheckFailed redirectedNowhere();
CheckFailed redirectedTooOften();
CheckFailed redirectRefused();
CheckFailed invalidFeedAddress();

}  // namespace orvane::update_framework
