#pragma once

#include <optional>
#include <string>

#include "platform/bundle_info.h"

using orvane::BundleInfo;

/// Parses an XML property list's top-level dictionary; nothing when it is not one.
std::optional<BundleInfo> parseInfoPlist(const std::string& xml);
