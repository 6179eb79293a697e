/*
 * Turns a payload into one JSON line and prints it, on standard error when standard output will
 * not take it.
 */
#include "location-helper/output.h"

#include <cstdio>

std::string payloadLine(const Payload& payload) {
  const auto line = encodeJSONLine(payload);
  return line ? *line + "\n" : kEncodeErrorLine;
}

bool emit(const Payload& payload) {
  const std::string line = payloadLine(payload);
  if (writeAndFlush(stdout, line)) return true;
  writeAndFlush(stderr, line);
  return false;
}
