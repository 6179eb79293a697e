// location-helper's exit status: every answer, the encode error included, ends with status 0.
#include "location-helper/exit_policy.h"

namespace orvane::location_helper {

common::Ending endingWithStatusZero(const common::Payload& payload) {
  return common::payloadLineOr(payload, 0, {kEncodeErrorLine, common::Stream::output, 0});
}

}  // namespace orvane::location_helper
