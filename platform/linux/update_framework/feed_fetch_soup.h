#pragma once

#include <functional>
#include <string>
#include <variant>

#include <libsoup/soup.h>

#include "platform/linux/update_framework/check_outcome.h"

/// The feed's body, or why it could not be had.
using FetchResult = std::variant<std::string, CheckFailed>;

/// The largest feed the updater reads; a longer one fails the check.
constexpr size_t kMaxFeedBytes = 1 << 20;

/// Fetches the feed at `url` with a GET, following at most five redirects to addresses that
/// isAllowedFeedUrl accepts, reading at most kMaxFeedBytes and giving up after a minute. Runs
/// on the calling thread's thread-default main context, where `session` belongs, and calls
/// `done` there once; never blocks.
void fetchFeed(SoupSession* session, const std::string& url, std::function<void(FetchResult)> done);
