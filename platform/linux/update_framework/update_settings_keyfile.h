#pragma once

#include <string>
#include <variant>

#include "update_framework/update_settings.h"

namespace orvane::linux_update_framework {

/// The host application's update settings on Linux: the key file `software-update.ini` in the
/// folder that holds the update framework's library (beside libOrvaneUpdater), group [update],
/// keys feed-url, current-version, check-interval and app-name (see update_framework::UpdateSettings). Only a
/// regular file of at most 64 KiB is read, opened without blocking.
std::variant<update_framework::UpdateSettings, update_framework::SettingsProblem> readUpdateSettings(
    const std::string& path);

/// Where the host's update settings are: beside the library this code is linked into.
std::string updateSettingsPath();

}  // namespace orvane::linux_update_framework
