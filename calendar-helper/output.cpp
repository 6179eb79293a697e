#include "calendar-helper/output.h"

#include <cstdio>
#include <cstdlib>

void failWithLine(const std::string& line) {
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::exit(2);
}

void printJSON(const Payload& payload) {
  const auto line = encodeJSONLine(payload);
  if (!line) failWithLine("{\"ok\":false,\"error\":\"json-encode\"}\n");
  std::fwrite(line->data(), 1, line->size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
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
