// calendar-helper's exit statuses: which line a run ends with, and where it goes.
#include "calendar-helper/exit_policy.h"

namespace orvane::calendar_helper {

using common::Ending;
using common::Payload;

namespace {

constexpr int kFailureStatus = 1;
constexpr int kUsageStatus = 2;

}  // namespace

Ending endingByOk(const Payload& payload) {
  const bool ok = payload.is_object() && payload.value("ok", false);
  return common::payloadLineOr(payload, ok ? 0 : kFailureStatus, usageEnding(kJsonEncodeLine));
}

Ending lineEnding(std::optional<std::string> line) {
  if (!line) return usageEnding(kJsonEncodeLine);
  line->push_back('\n');
  return {std::move(*line), common::Stream::output, 0};
}

Ending usageEnding(std::string line) { return {std::move(line), common::Stream::error, kUsageStatus}; }

std::string unknownCommandLine(const std::string& command) {
  // dump() writes the word as a JSON string: quotation marks, reverse solidus and control
  // characters escaped, everything else unchanged; drop its opening quotation mark.
  return "{\"ok\":false,\"error\":\"unknown-command\",\"detail\":\"" + Payload(command).dump().substr(1) + "}\n";
}

}  // namespace orvane::calendar_helper
