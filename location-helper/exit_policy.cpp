// location-helper's exit status: every answer, the encode error included, ends with status 0.
#include "location-helper/output.h"

namespace orvane::location_helper {

common::Ending payloadEnding(const common::Payload& payload) {
  return common::payloadEnding(payload, 0, {kEncodeErrorLine, common::Stream::output, 0});
}

}  // namespace orvane::location_helper
