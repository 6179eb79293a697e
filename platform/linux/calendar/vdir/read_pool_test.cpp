// Tests of the ordered reads: every read taken once, in order, within its bounds, for any workers.
#include "platform/linux/calendar/vdir/read_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane::calendar_vdir {

namespace {

TEST(ReadInOrder, TakesEveryReadOnceInOrderAndStopsWhereATakeSaysSo) {
  struct Case {
    std::size_t count;
    int workers;
    std::size_t stopAt;  // the take that returns false; count: none
  };
  // Five files on eight workers give runs of one file on five threads; 1000 files on eight workers
  // give runs of eight (1000 / 32 is 31, clamped to 8); stopAt 0 stops at the first take.
  for (const Case c : {Case{0, 4, 0}, Case{1, 8, 1}, Case{5, 2, 5}, Case{5, 8, 5}, Case{1000, 1, 1000},
                       Case{1000, 2, 1000}, Case{1000, 8, 1000}, Case{1000, 8, 37}, Case{1000, 3, 0}}) {
    SCOPED_TRACE(std::to_string(c.count) + " files, " + std::to_string(c.workers) + " workers");
    std::vector<std::atomic<int>> reads(c.count);
    std::vector<std::size_t> taken;
    readInOrder(
        c.count, c.workers,
        [&](std::size_t i) {
          ++reads[i];
          // One MiB each, so a thousand untaken reads would pass the 64 MiB bound that holds the
          // workers back.
          return std::size_t{1} << 20;
        },
        [&](std::size_t i) {
          EXPECT_EQ(reads[i].load(), 1);
          taken.push_back(i);
          return i != c.stopAt;
        });
    std::vector<std::size_t> expected;
    // Indices up to and including stopAt, or all of them when stopAt equals count.
    for (std::size_t i = 0; i < c.count && (expected.empty() || expected.back() != c.stopAt); ++i) {
      expected.push_back(i);
    }
    EXPECT_EQ(taken, expected);
    // Reads started ahead of a stop may have run, but none twice.
    for (auto& read : reads) EXPECT_LE(read.load(), 1);
  }
}

TEST(ReadInOrder, AFailedReadIsThrownByItsTake) {
  for (const int workers : {1, 2, 8}) {
    std::size_t taken = 0;
    EXPECT_THROW(readInOrder(
                     100, workers,
                     [](std::size_t i) -> std::size_t {
                       if (i == 42) throw std::runtime_error("unreadable");
                       return 0;
                     },
                     [&](std::size_t) {
                       ++taken;
                       return true;
                     }),
                 std::runtime_error);
    // Files 0 to 41 are taken; the take of file 42 rethrows its read's failure before calling
    // take.
    EXPECT_EQ(taken, 42u);
  }
}

}  // namespace

}  // namespace orvane::calendar_vdir
