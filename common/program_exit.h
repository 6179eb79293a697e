#pragma once

#include <cstdio>
#include <string>

#include "common/json_line.h"

namespace orvane::common {

/// The stream that a program's one line goes to.
enum class Stream { output, error };

/// How a run ends: its one line (with the line feed), where the line goes, and the exit status.
struct Ending {
  std::string line;
  Stream stream = Stream::output;
  int status = 0;
};

/// The payload's compact JSON line on standard output with `status`, or `unencodable` when the
/// payload cannot be written as JSON (a NaN or infinite number, a text that is not UTF-8).
Ending payloadLineOr(const Payload& payload, int status, Ending unencodable);

/// The one exit policy of both programs; every run ends here, and main returns what it gives.
/// Writes the ending's line on its stream, flushed, and gives its status; but a line that
/// standard output does not take (a full disk, a closed pipe) fails the run, whatever the line
/// reports: it goes to standard error, where it may still be seen, and the status is 1.
int finish(const Ending& ending, std::FILE* output = stdout, std::FILE* error = stderr);

}  // namespace orvane::common
