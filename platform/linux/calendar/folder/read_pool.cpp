#include "platform/linux/calendar/folder/read_pool.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane::calendar_folder {

namespace {

constexpr int kMostReadWorkers = 8;
// Files per run that a worker reads before it hands them over: one hand-over per file would
// cost about as much as reading a small file.
constexpr std::size_t kFilesPerRun = 8;
constexpr std::size_t kRunsAheadPerWorker = 4;
constexpr std::size_t kMostHeldBytes = 64 << 20;

constexpr std::size_t kNobody = static_cast<std::size_t>(-1);

struct Shared {
  std::mutex mutex;
  std::condition_variable forTaker;
  std::condition_variable forWorkers;
  std::size_t next = 0;   // the first file of the next run to read
  std::size_t taken = 0;  // files taken so far
  std::size_t heldBytes = 0;
  std::size_t takerWaitsFor = kNobody;
  int workersWaiting = 0;
  bool stop = false;
  std::vector<char> done;
  std::vector<std::size_t> bytes;
  std::vector<std::exception_ptr> failures;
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
  const std::size_t ahead = kRunsAheadPerWorker * run * threads;
  Shared shared;
  shared.done.assign(count, 0);
  shared.bytes.assign(count, 0);
  shared.failures.resize(count);
  // Whether a run may start now; under the lock.
  const auto room = [&] {
    return !shared.stop && shared.next < count && shared.next < shared.taken + ahead &&
           shared.heldBytes <= kMostHeldBytes;
  };
  // Reads the run that starts at shared.next; called under `lock`, which it leaves held.
  const auto readRun = [&](std::unique_lock<std::mutex>& lock) {
    const std::size_t first = shared.next;
    const std::size_t end = std::min(count, first + run);
    shared.next = end;
    lock.unlock();
    std::size_t bytes[kFilesPerRun] = {};
    std::exception_ptr failures[kFilesPerRun];
    for (std::size_t i = first; i < end; ++i) {
      try {
        bytes[i - first] = read(i);
      } catch (...) {
        failures[i - first] = std::current_exception();
      }
    }
    lock.lock();
    for (std::size_t i = first; i < end; ++i) {
      shared.done[i] = 1;
      shared.bytes[i] = bytes[i - first];
      shared.heldBytes += bytes[i - first];
      shared.failures[i] = failures[i - first];
    }
    if (shared.takerWaitsFor >= first && shared.takerWaitsFor < end) shared.forTaker.notify_one();
  };
  const auto work = [&] {
    std::unique_lock lock(shared.mutex);
    for (;;) {
      while (!room() && !shared.stop && shared.next < count) {
        ++shared.workersWaiting;
        shared.forWorkers.wait(lock);
        --shared.workersWaiting;
      }
      if (shared.stop || shared.next >= count) return;
      readRun(lock);
    }
  };
  // The calling thread reads too, while the file it takes next is not read yet.
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  const auto finish = [&] {
    {
      const std::lock_guard lock(shared.mutex);
      shared.stop = true;
    }
    shared.forWorkers.notify_all();
    for (std::thread& thread : pool) thread.join();
  };
  try {
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    for (std::size_t i = 0; i < count; ++i) {
      {
        std::unique_lock lock(shared.mutex);
        while (!shared.done[i]) {
          if (room()) {
            readRun(lock);
            continue;
          }
          shared.takerWaitsFor = i;
          shared.forTaker.wait(lock);
          shared.takerWaitsFor = kNobody;
        }
        if (shared.failures[i]) std::rethrow_exception(shared.failures[i]);
      }
      const bool more = take(i);
      const std::lock_guard lock(shared.mutex);
      shared.taken = i + 1;
      shared.heldBytes -= shared.bytes[i];
      shared.stop = !more;
      // Workers wait for room only before a run, so they are told once a run's worth is taken.
      if (shared.workersWaiting > 0 && (!more || shared.taken % run == 0)) shared.forWorkers.notify_all();
      if (!more) break;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace orvane::calendar_folder
