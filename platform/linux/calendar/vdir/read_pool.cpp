// Reads a listing's files on several threads and hands them over in the files' order.
#include "platform/linux/calendar/vdir/read_pool.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace orvane::calendar_vdir {

namespace {

constexpr int kMostReadWorkers = 8;
// Files per run that a worker reads before it hands them over: one hand-over per file would
// cost about as much as reading a small file.
constexpr std::size_t kFilesPerRun = 8;
// How far a worker reads ahead of the taking thread: taking a long listing's events costs that
// thread a few milliseconds at times, and with only a few runs ahead the workers stood idle.
constexpr std::size_t kRunsAheadPerWorker = 16;
constexpr std::size_t kMostHeldBytes = 64 << 20;

constexpr std::size_t kNobody = static_cast<std::size_t>(-1);

/// The reads of one readInOrder with more than one thread, and what they share.
class OrderedReads {
 public:
  OrderedReads(std::size_t count, std::size_t run, std::size_t threads,
               const std::function<std::size_t(std::size_t)>& read, const std::function<bool(std::size_t)>& take)
      : count_(count),
        run_(run),
        ahead_(kRunsAheadPerWorker * run * threads),
        read_(read),
        take_(take),
        done_(count, 0),
        bytes_(count, 0),
        failures_(count) {}

  /// A worker's loop: runs are read while there is room, until none are left or the taker stops.
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      while (!room() && !stop_ && next_ < count_) {
        ++workersWaiting_;
        forWorkers_.wait(lock);
        --workersWaiting_;
      }
      if (stop_ || next_ >= count_) return;
      readRun(lock);
    }
  }

  /// The calling thread's loop: takes the files in order, and reads too while the file it takes
  /// next is not read yet.
  void takeInOrder() {
    for (std::size_t i = 0; i < count_; ++i) {
      {
        std::unique_lock lock(mutex_);
        while (!done_[i]) {
          if (room()) {
            readRun(lock);
            continue;
          }
          takerWaitsFor_ = i;
          forTaker_.wait(lock);
          takerWaitsFor_ = kNobody;
        }
        if (failures_[i]) std::rethrow_exception(failures_[i]);
      }
      const bool more = take_(i);
      const std::lock_guard lock(mutex_);
      taken_ = i + 1;
      heldBytes_ -= bytes_[i];
      stop_ = !more;
      // Workers wait for room only before a run, so they are told once a run's worth is taken.
      if (workersWaiting_ > 0 && (!more || taken_ % run_ == 0)) forWorkers_.notify_all();
      if (!more) break;
    }
  }

  /// Tells the workers to stop after their runs.
  void stop() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    forWorkers_.notify_all();
  }

 private:
  /// Whether a run may start now; under the lock.
  bool room() const { return !stop_ && next_ < count_ && next_ < taken_ + ahead_ && heldBytes_ <= kMostHeldBytes; }

  /// Reads the run that starts at next_; called under `lock`, which it leaves held.
  void readRun(std::unique_lock<std::mutex>& lock) {
    const std::size_t first = next_;
    const std::size_t end = std::min(count_, first + run_);
    next_ = end;
    lock.unlock();
    std::size_t bytes[kFilesPerRun] = {};
    std::exception_ptr failures[kFilesPerRun];
    for (std::size_t i = first; i < end; ++i) {
      try {
        bytes[i - first] = read_(i);
      } catch (...) {
        failures[i - first] = std::current_exception();
      }
    }
    lock.lock();
    for (std::size_t i = first; i < end; ++i) {
      done_[i] = 1;
      bytes_[i] = bytes[i - first];
      heldBytes_ += bytes[i - first];
      failures_[i] = failures[i - first];
    }
    if (takerWaitsFor_ >= first && takerWaitsFor_ < end) forTaker_.notify_one();
  }

  const std::size_t count_;
  const std::size_t run_;
  const std::size_t ahead_;
  const std::function<std::size_t(std::size_t)>& read_;
  const std::function<bool(std::size_t)>& take_;
  std::mutex mutex_;
  std::condition_variable forTaker_;
  std::condition_variable forWorkers_;
  std::size_t next_ = 0;   // the first file of the next run to read
  std::size_t taken_ = 0;  // files taken so far
  std::size_t heldBytes_ = 0;
  std::size_t takerWaitsFor_ = kNobody;
  int workersWaiting_ = 0;
  bool stop_ = false;
  std::vector<char> done_;
  std::vector<std::size_t> bytes_;
  std::vector<std::exception_ptr> failures_;
};

}  // namespace

int defaultReadWorkers() {
  // The cores this process may run on, which a container or taskset may keep below the machine's.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int cores = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0
                        ? CPU_COUNT(&allowed)
                        : static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores, 1, kMostReadWorkers);
}

void readInOrder(std::size_t count, int workers, const std::function<std::size_t(std::size_t)>& read,
                 const std::function<bool(std::size_t)>& take) {
  const auto most = static_cast<std::size_t>(std::max(workers, 1));
  // Shorter runs for few files, so that a folder of a few changed files is read on every core too.
  const std::size_t run = std::clamp<std::size_t>(count / (4 * most), 1, kFilesPerRun);
  const std::size_t threads = std::min((count + run - 1) / run, most);
  if (threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      read(i);
      if (!take(i)) return;
    }
    return;
  }
  OrderedReads reads(count, run, threads, read, take);
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  const auto finish = [&] {
    reads.stop();
    for (std::thread& thread : pool) thread.join();
  };
  try {
    for (std::size_t t = 1; t < threads; ++t) {
      try {
        pool.emplace_back([&reads] { reads.work(); });
      } catch (const std::system_error&) {
        break;  // No thread to be had (a process limit): the calling thread reads what is left.
      }
    }
    reads.takeInOrder();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace orvane::calendar_vdir
