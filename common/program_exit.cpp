// Writes a program's one line and decides its exit status.
#include "common/program_exit.h"

namespace orvane::common {

namespace {

constexpr int kLostOutputStatus = 1;

}  // namespace

Ending payloadLineOr(const Payload& payload, int status, Ending unencodable) {
  const auto line = encodeJSONLine(payload);
  if (!line) return unencodable;
  return {*line + "\n", Stream::output, status};
}

int finish(const Ending& ending, std::FILE* output, std::FILE* error) {
  if (ending.stream == Stream::error) {
    // Nothing more can be done about a line that standard error refuses.
    writeAndFlush(error, ending.line);
    return ending.status;
  }
  if (writeAndFlush(output, ending.line)) return ending.status;
  writeAndFlush(error, ending.line);
  return kLostOutputStatus;
}

}  // namespace orvane::common
