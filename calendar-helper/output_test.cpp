/*
 * Death tests run printJSON on payloads holding NaN or infinity, which must end the process with
 * status 2 and the json-encode line. Other tests check how the unknown-command line escapes its
 * word.
 */
#include "calendar-helper/output.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(PrintJSONDeathTest, UnwritablePayloadGivesTheJsonEncodeLine) {
  const Payload payloads[] = {
      {{"ok", true}, {"x", std::nan("")}},
      {{"ok", true}, {"events", Payload::array({{{"end", std::numeric_limits<double>::infinity()}}})}},
  };
  for (const auto& payload : payloads) {
    // The third argument is a regular expression matched against standard error, so the braces are
    // escaped.
    EXPECT_EXIT(printJSON(payload), ::testing::ExitedWithCode(2), "^\\{\"ok\":false,\"error\":\"json-encode\"\\}\n$");
  }
}

TEST(UnknownCommandLine, EscapesTheWordAsAJsonString) {
  EXPECT_EQ(unknownCommandLine("Status"), "{\"ok\":false,\"error\":\"unknown-command\",\"detail\":\"Status\"}\n");
  EXPECT_EQ(unknownCommandLine("a\"b\\c\n\x01\u00e9"),
            "{\"ok\":false,\"error\":\"unknown-command\",\"detail\":\"a\\\"b\\\\c\\n\\u0001\u00e9\"}\n");
  EXPECT_EQ(std::string(kMissingArgsLine).size(), 72u);
}

}  // namespace
