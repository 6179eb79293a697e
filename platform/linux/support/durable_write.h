#pragma once

#include <string>
#include <string_view>

namespace orvane::linux_support {

/// Writes all of `bytes` to `fd`, retrying short writes and interruptions; false (errno set) on
/// failure.
bool writeAll(int fd, std::string_view bytes);

/// Makes the entries of `folder` (a new or renamed name) durable; false (errno set) on failure.
bool syncFolder(const std::string& folder);

}  // namespace orvane::linux_support
