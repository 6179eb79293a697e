// Tests of the bounded wait in run-loop slices, on the real main loop.
#include "common/bounded_wait.h"

#include <gtest/gtest.h>

#include <thread>

namespace orvane::common {
namespace {

using namespace std::chrono_literals;

TEST(RunSlicesUntil, EndsWhenDoneOrAtTheDeadline) {
  bool ran = false;
  postToMain([&ran] { ran = true; });
  // Done on entry, or no time at all: no slice runs.
  EXPECT_TRUE(runSlicesUntil([] { return true; }, WallClock::now() + 5s));
  EXPECT_FALSE(runSlicesUntil([] { return false; }, WallClock::now()));
  EXPECT_FALSE(runSlicesUntil([] { return false; }, WallClock::now() - 1s));
  EXPECT_FALSE(ran);

  // Work posted from another thread runs inside the wait and ends it.
  bool flag = false;
  std::thread poster([&flag] {
    std::this_thread::sleep_for(30ms);
    postToMain([&flag] { flag = true; });
  });
  const auto start = WallClock::now();
  EXPECT_TRUE(runSlicesUntil([&flag] { return flag; }, start + 5s));
  EXPECT_LT(WallClock::now() - start, 1s);
  EXPECT_TRUE(ran);
  poster.join();

  // Never done: the deadline, which cuts the last slice.
  const auto waited = WallClock::now();
  EXPECT_FALSE(runSlicesUntil([] { return false; }, waited + 120ms));
  EXPECT_GE(WallClock::now() - waited, 120ms);
  EXPECT_LT(WallClock::now() - waited, 120ms + kSlice);
}

// Callbacks that come within one slice are all applied before `done` is asked again.
TEST(RunSlicesUntil, ASliceRunsToItsEnd) {
  int applied = 0;
  postToMain([&applied] { ++applied; });
  postToMain([&applied] { ++applied; });
  EXPECT_TRUE(runSlicesUntil([&applied] { return applied > 0; }, WallClock::now() + 5s));
  EXPECT_EQ(applied, 2);
}

}  // namespace
}  // namespace orvane::common
