#pragma once

#include <memory>
#include <variant>

#include "update_framework/update_settings.h"
#include "update_framework/updater_platform.h"

namespace orvane::darwin_update_framework {

// The update framework's back ends on macOS.

/// The host application's update settings from its information property list (the main
/// bundle's): OrvaneUpdateFeedURL, OrvaneUpdateCheckInterval (a number or a string of digits),
/// CFBundleShortVersionString and CFBundleName. Without OrvaneUpdateFeedURL there are none.
std::variant<update_framework::UpdateSettings, update_framework::SettingsProblem> readBundleUpdateSettings();

/// The feed fetched with NSURLSession: an ephemeral session per fetch whose delegate runs on a
/// queue of the fetcher's own, where the feed is then read as well.
std::unique_ptr<update_framework::FeedFetcher> makeUrlSessionFeedFetcher(
    const update_framework::UpdateSettings& settings);

/// The host's thread as the main dispatch queue, which the host's main run loop serves.
std::unique_ptr<update_framework::HostLoop> makeDispatchHostLoop();

/// Alerts on the main thread: Download and Later for an update with a page, else OK.
std::unique_ptr<update_framework::UserNotifier> makeAlertUserNotifier();

/// os_log with the main bundle's identifier as subsystem and the category "update".
std::unique_ptr<update_framework::UpdateLog> makeOsLogUpdateLog();

}  // namespace orvane::darwin_update_framework
