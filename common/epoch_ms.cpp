// Turns seconds since the epoch into the epoch milliseconds that payloads carry.
#include "common/epoch_ms.h"

#include <cmath>

namespace orvane::common {

std::optional<int64_t> epochMsChecked(double seconds) {
  const double ms = std::round(seconds * 1000.0);  // std::round takes halves away from zero
  // 2^63 is exactly representable; every double below it fits an int64.
  if (!std::isfinite(ms) || ms < -9223372036854775808.0 || ms >= 9223372036854775808.0) {
    return std::nullopt;
  }
  return static_cast<int64_t>(ms);
}

int64_t epochMs(double seconds) { return epochMsChecked(seconds).value_or(0); }

double epochSeconds(std::chrono::system_clock::time_point instant) {
  return std::chrono::duration<double>(instant.time_since_epoch()).count();
}

}  // namespace orvane::common
