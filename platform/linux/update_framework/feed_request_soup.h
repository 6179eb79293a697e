#pragma once

#include <functional>
#include <string>

#include <libsoup/soup.h>

#include "update_framework/fetch_result.h"

namespace orvane::linux_update_framework {

/// Fetches the feed at `url` as fetch_result.h describes, following redirects here so that each
/// address passes the URL policy before anything is sent there. Runs on the calling thread's
/// thread-default main context, where `session` belongs, and calls `done` there once; never
/// blocks.
void requestFeed(SoupSession* session, const std::string& url, std::function<void(update_framework::FetchResult)> done);

}  // namespace orvane::linux_update_framework
