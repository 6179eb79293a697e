#pragma once

#include <string>

namespace orvane::update_framework {

/// Whether the updater may fetch a feed from `url`: https to any host, or plain http to a
/// loopback address only (127.0.0.0/8, ::1, localhost), where nothing travels over a network.
bool isAllowedFeedUrl(const std::string& url);

/// Whether `url` is a web address on this machine: its host is a loopback address.
bool isLoopbackUrl(const std::string& url);

/// Whether the updater may hand `url` to the user's browser as a download page: a plain https
/// address, without user name or password.
bool isOpenableDownloadPage(const std::string& url);

}  // namespace orvane::update_framework
