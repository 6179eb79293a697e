#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace orvane::common {

/// Seconds since the epoch as epoch milliseconds: × 1000, rounded to nearest, halves away from
/// zero. The value must fit an int64 (see epochMsChecked otherwise).
int64_t epochMs(double seconds);

/// As epochMs, or nothing when the seconds are not finite or the milliseconds do not fit an int64.
std::optional<int64_t> epochMsChecked(double seconds);

/// An instant of the wall clock as seconds since the epoch, the unit in which the platform
/// interfaces carry instants.
double epochSeconds(std::chrono::system_clock::time_point instant);

}  // namespace orvane::common
