#pragma once

#include <optional>
#include <string>

namespace orvane::linux_process {

// The platform's own settings: ${XDG_CONFIG_HOME:-~/.config}/orvane/platform.ini, a key file
// whose keys are all optional. A missing or malformed file reads as no settings.

std::optional<std::string> platformSetting(const std::string& group, const std::string& key);
bool platformSettingBool(const std::string& group, const std::string& key, bool fallback);

}  // namespace orvane::linux_process
