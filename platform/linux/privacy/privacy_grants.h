#pragma once

#include <optional>
#include <string>

namespace orvane::linux_privacy {

// The privacy records: ${XDG_DATA_HOME:-~/.local/share}/orvane/privacy.ini, one group per bundle
// identifier, one key per service ("calendar", "location"). A missing entry means not determined.

std::string privacyRecordsPath();

/// The entry for `service` of `bundleId`, or nothing when it is missing or the file cannot be
/// read or parsed.
std::optional<std::string> readPrivacyGrant(const std::string& bundleId, const std::string& service);

/// Sets (`value`) or removes (none) one entry, atomically (temporary file, fsync, rename) under
/// an advisory lock, keeping every other entry. A records file that is a symbolic link is
/// written through it (its target is replaced); a lock file that is one is refused. An error
/// message on failure.
std::optional<std::string> writePrivacyGrant(const std::string& bundleId, const std::string& service,
                                             const std::optional<std::string>& value);

}  // namespace orvane::linux_privacy
