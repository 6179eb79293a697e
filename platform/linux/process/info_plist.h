#pragma once

#include <optional>
#include <string>

#include "platform/bundle_info.h"

namespace orvane::linux_process {

/// Parses an XML property list's top-level dictionary; nothing when it is not one.
std::optional<BundleInfo> parseInfoPlist(const std::string& xml);

}  // namespace orvane::linux_process
