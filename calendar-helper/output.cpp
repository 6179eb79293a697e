#include "calendar-helper/output.h"

#include <cstdio>
#include <cstdlib>

void failWithLine(const std::string& line) {
  std::fflush(stdout);
  writeAndFlush(stderr, line);
  std::exit(2);
}

void printJSON(const Payload& payload) {
  const auto line = encodeJSONLine(payload);
  if (!line) failWithLine("{\"ok\":false,\"error\":\"json-encode\"}\n");
  const std::string text = *line + "\n";
  // A payload the host never got is a failure, whatever it reports: it goes to standard error,
  // where it may still be seen.
  if (!writeAndFlush(stdout, text)) {
    writeAndFlush(stderr, text);
    std::exit(1);
  }
}

void printFailure(const Payload& payload) {
  printJSON(payload);
  std::exit(1);
}

std::string unknownCommandLine(const std::string& command) {
  // dump() writes the word as a JSON string: quotation marks, reverse solidus and control
  // characters escaped, everything else unchanged; drop its opening quotation mark.
  return "{\"ok\":false,\"error\":\"unknown-command\",\"detail\":\"" + Payload(command).dump().substr(1) + "}\n";
}
