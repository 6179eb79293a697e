#pragma once

// The promises of run_loop.h, checked against the main loop that a platform builds. The loop is
// the process's own (free functions chosen at link time), so a traits type only names it:
//
//   struct SomeRunLoopTraits {
//     static constexpr const char* kName = "Some";
//   };
//
// A platform runs the suite with
//   INSTANTIATE_TYPED_TEST_SUITE_P(Platform, RunLoopContract, testing::Types<SomeRunLoopTraits>);

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/run_loop.h"
#include "tests/contract/runnable.h"

namespace orvane::test_support {

namespace run_loop_contract {

using namespace std::chrono_literals;

// Generous bounds: the promise is "at the limit", the slack is the machine's.
inline constexpr auto kLateness = 400ms;

// Runs the loop until nothing posted is left, so that no test sees another's work.
inline void drain() { runLoopRunUntil(DeadlineClock::now() + 50ms); }

}  // namespace run_loop_contract

template <typename Traits>
class RunLoopContract : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto reason = reasonNotToRun<Traits>()) GTEST_SKIP() << *reason;
    run_loop_contract::drain();
  }
};

TYPED_TEST_SUITE_P(RunLoopContract);

TYPED_TEST_P(RunLoopContract, PostedWorkRunsInOrderDuringALaterRunNeverInsideThePost) {
  using namespace run_loop_contract;
  std::vector<int> ran;
  const auto mainThread = std::this_thread::get_id();
  bool offTheMainThread = false;
  for (int i = 1; i <= 3; ++i) {
    postToMain([&ran, &offTheMainThread, mainThread, i] {
      offTheMainThread = offTheMainThread || std::this_thread::get_id() != mainThread;
      ran.push_back(i);
    });
  }
  EXPECT_TRUE(ran.empty());
  runLoopRunUntil(DeadlineClock::now() + 50ms);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(offTheMainThread);
}

TYPED_TEST_P(RunLoopContract, WorkPostedFromAnotherThreadWakesTheLoopAndRunsOnTheMainThread) {
  using namespace run_loop_contract;
  std::atomic<bool> ran = false;
  std::thread::id ranOn;
  std::thread poster([&ran, &ranOn] {
    std::this_thread::sleep_for(50ms);
    postToMain([&ran, &ranOn] {
      ranOn = std::this_thread::get_id();
      ran = true;
    });
  });
  const auto start = DeadlineClock::now();
  // One run, with a far limit: the posted work is the event that ends it.
  while (!ran && DeadlineClock::now() < start + 5s) runLoopRunOnce(start + 5s);
  const auto took = DeadlineClock::now() - start;
  poster.join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_LT(took, 50ms + kLateness);
}

TYPED_TEST_P(RunLoopContract, RunUntilStopsAtItsBoundIdleOrBusy) {
  using namespace run_loop_contract;
  const auto idle = DeadlineClock::now();
  runLoopRunUntil(idle + 150ms);
  EXPECT_GE(DeadlineClock::now() - idle, 150ms);
  EXPECT_LT(DeadlineClock::now() - idle, 150ms + kLateness);

  // Work that posts itself again keeps the loop busy; the run still ends at its bound.
  auto keepGoing = std::make_shared<bool>(true);
  int passes = 0;
  std::function<void()> again = [&again, &passes, keepGoing] {
    ++passes;
    if (*keepGoing) postToMain(again);
  };
  postToMain(again);
  const auto busy = DeadlineClock::now();
  runLoopRunUntil(busy + 150ms);
  const auto took = DeadlineClock::now() - busy;
  *keepGoing = false;
  drain();
  EXPECT_GE(took, 150ms);
  EXPECT_LT(took, 150ms + kLateness);
  EXPECT_GT(passes, 1);
}

TYPED_TEST_P(RunLoopContract, RunUntilAPassedLimitStillHandlesWhatFellDue) {
  using namespace run_loop_contract;
  bool ran = false;
  postToMain([&ran] { ran = true; });
  // As when the thread was held up past the limit before the run began.
  runLoopRunUntil(DeadlineClock::now() - 10ms);
  EXPECT_TRUE(ran);
}

REGISTER_TYPED_TEST_SUITE_P(RunLoopContract, PostedWorkRunsInOrderDuringALaterRunNeverInsideThePost,
                            WorkPostedFromAnotherThreadWakesTheLoopAndRunsOnTheMainThread,
                            RunUntilStopsAtItsBoundIdleOrBusy, RunUntilAPassedLimitStillHandlesWhatFellDue);

}  // namespace orvane::test_support
