#pragma once

#include <compare>
#include <string_view>

namespace orvane::update_framework {

/// Orders release version strings as people read them: "1.10" after "1.9", "2.0b1" before
/// "2.0", "1.0" the same as "1.0.0" and "v1.0". A version is read as runs of digits (numbers,
/// of any length) and runs of letters (labels such as "beta"); everything else separates them.
/// A label sorts before any number at the same place, so "1.0b2" < "1.0" < "1.0.1". The order
/// is total for every input, odd strings included.
std::weak_ordering compareVersions(std::string_view a, std::string_view b);

/// Whether `version` can name a release: at most 64 bytes of printable text holding a digit.
bool isUsableVersion(std::string_view version);

}  // namespace orvane::update_framework
