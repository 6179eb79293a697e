// Tests of the JSON line writer, the stream writes, the UTF-8 decoder and epoch milliseconds.
#include "common/json_line.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "common/command_line.h"
#include "common/epoch_ms.h"

namespace orvane::common {
namespace {

// Members come out in insertion order, which Payload keeps, with no spaces. The integer, beyond
// the range a double holds exactly, stays digit for digit. The quotation mark, reverse solidus and
// line feed are escaped; the solidus and the non-ASCII text are written as they are.
TEST(EncodeJSONLine, WritesCompactValidPayloads) {
  Payload payload = {{"ok", true}, {"n", int64_t{-9007199254740993}}, {"s", "a\"b\\c\n\u2192/"}};
  payload["events"] = Payload::array({{{"x", 1.5}}});
  EXPECT_EQ(encodeJSONLine(payload),
            "{\"ok\":true,\"n\":-9007199254740993,\"s\":\"a\\\"b\\\\c\\n\u2192/\",\"events\":[{\"x\":1.5}]}");
}

TEST(EncodeJSONLine, RefusesWhatCannotBeWritten) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // Each case fails a different check: NaN and infinities at any depth, a top level that is
  // neither object nor array, and invalid UTF-8, which makes the strict dump throw.
  const Payload cases[] = {
      {{"x", nan}},           {{"x", -inf}}, {{"events", Payload::array({{{"deep", Payload::array({inf})}}})}},
      Payload("just a text"), Payload(3),    {{"bad", std::string("\xff\xfe")}},
  };
  for (const auto& payload : cases) {
    SCOPED_TRACE(payload.type_name());
    EXPECT_EQ(encodeJSONLine(payload), std::nullopt);
  }
}

TEST(WriteAndFlush, TellsWhetherEveryByteWentOut) {
  struct Case {
    const char* path;
    const char* mode;
    bool taken;
  };
  // /dev/full takes the buffer and fails once it goes out; a stream open for reading takes nothing.
  const Case cases[] = {{"/dev/null", "w", true}, {"/dev/full", "w", false}, {"/dev/null", "r", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.mode);
    // These are device files of Linux-like systems, so the test needs them to exist.
    std::FILE* stream = std::fopen(c.path, c.mode);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(writeAndFlush(stream, "{\"ok\":true}\n"), c.taken);
    EXPECT_EQ(writeAndFlush(stream, ""), c.taken);  // a loss stays a loss
    std::fclose(stream);
  }
}

TEST(DecodeUTF8Lossy, ReplacesEveryInvalidSequence) {
  EXPECT_EQ(decodeUTF8Lossy("plain"), "plain");
  EXPECT_EQ(decodeUTF8Lossy("\xc3\xa9"), "\xc3\xa9");
  EXPECT_EQ(decodeUTF8Lossy("a\xff"
                            "b"),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(decodeUTF8Lossy("\xc3"), "\xef\xbf\xbd");
  EXPECT_EQ(decodeUTF8Lossy("\xed\xa0\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");  // a lone surrogate
}

// Halves go away from zero in both directions. 1e17 s is 1e20 ms, past the int64 limit near
// 9.22e18, while -9.2e15 s is -9.2e18 ms, just inside it.
TEST(EpochMs, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(epochMs(0.0005), 1);
  EXPECT_EQ(epochMs(-0.0005), -1);
  EXPECT_EQ(epochMs(0.0004), 0);
  EXPECT_EQ(epochMs(-1.25), -1250);
  EXPECT_EQ(epochMs(1700000000.1234), 1700000000123);
  EXPECT_EQ(epochMsChecked(std::nan("")), std::nullopt);
  EXPECT_EQ(epochMsChecked(1e17), std::nullopt);
  EXPECT_EQ(epochMsChecked(-9.2e15), int64_t{-9200000000000000000});
}

}  // namespace
}  // namespace orvane::common
