// Tests of calendar-helper's endings: status by payload, the json-encode line, the usage lines.
#include "calendar-helper/exit_policy.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace orvane::calendar_helper {
namespace {

using common::Payload;
using common::Stream;

// With "ok" true the run ends with status 0 on standard output. The expected line is the payload's
// compact JSON with a newline added.
TEST(PayloadEnding, StatusFollowsOkAndAnUnwritablePayloadGivesTheJsonEncodeLine) {
  const common::Ending success = endingByOk({{"ok", true}, {"status", "authorized"}});
  EXPECT_EQ(success.line, "{\"ok\":true,\"status\":\"authorized\"}\n");
  EXPECT_EQ(success.stream, Stream::output);
  EXPECT_EQ(success.status, 0);
  // An "ok" of false changes only the status to 1. The line still goes to standard output, not
  // standard error.
  const common::Ending failure = endingByOk({{"ok", false}, {"reason", "denied"}});
  EXPECT_EQ(failure.stream, Stream::output);
  EXPECT_EQ(failure.status, 1);

  // NaN or infinity cannot be written as JSON, even nested in an object inside an array. So
  // endingByOk falls back to usageEnding(kJsonEncodeLine).
  const Payload payloads[] = {
      {{"ok", true}, {"x", std::nan("")}},
      {{"ok", true}, {"events", Payload::array({{{"end", std::numeric_limits<double>::infinity()}}})}},
  };
  for (const auto& payload : payloads) {
    const common::Ending ending = endingByOk(payload);
    EXPECT_EQ(ending.line, "{\"ok\":false,\"error\":\"json-encode\"}\n");
    EXPECT_EQ(ending.stream, Stream::error);
    EXPECT_EQ(ending.status, 2);
  }
}

TEST(UnknownCommandLine, EscapesTheWordAsAJsonString) {
  EXPECT_EQ(unknownCommandLine("Status"), "{\"ok\":false,\"error\":\"unknown-command\",\"detail\":\"Status\"}\n");
  EXPECT_EQ(unknownCommandLine("a\"b\\c\n\x01\u00e9"),
            "{\"ok\":false,\"error\":\"unknown-command\",\"detail\":\"a\\\"b\\\\c\\n\\u0001\u00e9\"}\n");
  // 72 is the byte length of the fixed missing-args line, counting its final newline.
  EXPECT_EQ(std::string(kMissingArgsLine).size(), 72u);
}

}  // namespace
}  // namespace orvane::calendar_helper
