// Tests of the exit policy: the line written, where, and the status a run ends with.
#include "common/program_exit.h"

#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace orvane::common {
namespace {

// What a stream received, read back from the temporary file behind it.
std::string contents(std::FILE* stream) {
  // tmpfile opens for update, and a read after a write needs a repositioning call first; rewind is
  // that call, and it makes the read start at the first byte finish wrote.
  std::rewind(stream);
  std::string text;
  for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) text.push_back(static_cast<char>(c));
  return text;
}

// payloadLineOr turns a payload into one JSON object on a single line with a trailing newline,
// bound for standard output with the status given; the non-ASCII name shows that valid UTF-8 text
// goes through unescaped.
TEST(PayloadLineOr, TheLineOrTheFixedEnding) {
  const Ending unencodable{"unencodable\n", Stream::error, 7};
  const Ending line = payloadLineOr({{"ok", true}, {"name", "Tromsø"}}, 3, unencodable);
  EXPECT_EQ(line.line, "{\"ok\":true,\"name\":\"Tromsø\"}\n");
  EXPECT_EQ(line.stream, Stream::output);
  EXPECT_EQ(line.status, 3);
  // A NaN has no JSON number and a lone 0xff byte is not valid UTF-8; either one must give back
  // the fixed ending whole, with its own stream and status 7 rather than the 0 passed in.
  for (const Payload& payload : {Payload{{"x", std::nan("")}}, Payload{{"x", "\xff"}}}) {
    const Ending ending = payloadLineOr(payload, 0, unencodable);
    EXPECT_EQ(ending.line, unencodable.line);
    EXPECT_EQ(ending.stream, Stream::error);
    EXPECT_EQ(ending.status, 7);
  }
}

TEST(Finish, WritesTheLineAndGivesTheStatus) {
  struct Case {
    const char* name;
    Ending ending;
    bool outputTakes;
    std::string expectedOutput, expectedError;
    int status;
  };
  const Case cases[] = {
      {"a line taken", {"{\"ok\":false}\n", Stream::output, 0}, true, "{\"ok\":false}\n", "", 0},
      {"a failure status kept", {"{\"ok\":false}\n", Stream::output, 2}, true, "{\"ok\":false}\n", "", 2},
      {"a line for standard error", {"usage\n", Stream::error, 2}, true, "", "usage\n", 2},
      // Whatever it reports, a line the host never got fails the run.
      {"a line lost", {"{\"ok\":true}\n", Stream::output, 0}, false, "", "{\"ok\":true}\n", 1},
      {"a lost line with its own status", {"{\"ok\":false}\n", Stream::output, 2}, false, "", "{\"ok\":false}\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every write to /dev/full fails, so the cases where the host takes nothing use it; finish
    // must then put the line on the error stream and return 1.
    std::FILE* output = c.outputTakes ? std::tmpfile() : std::fopen("/dev/full", "w");
    std::FILE* error = std::tmpfile();
    ASSERT_NE(output, nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(finish(c.ending, output, error), c.status);
    // Nothing written to /dev/full can be read back, so output is compared only when it is a
    // temporary file.
    if (c.outputTakes) {
      EXPECT_EQ(contents(output), c.expectedOutput);
    }
    EXPECT_EQ(contents(error), c.expectedError);
    std::fclose(output);
    std::fclose(error);
  }
}

}  // namespace
}  // namespace orvane::common
