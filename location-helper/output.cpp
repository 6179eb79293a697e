#include "location-helper/output.h"

#include <cstdio>

std::string payloadLine(const Payload& payload) {
  const auto line = encodeJSONLine(payload);
  return line ? *line + "\n" : kEncodeErrorLine;
}

void emit(const Payload& payload) {
  const std::string line = payloadLine(payload);
  // A host that stopped reading gets nothing more; the exit status stays 0 either way.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}
