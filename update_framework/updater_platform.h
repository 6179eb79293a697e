#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "update_framework/check_outcome.h"
#include "update_framework/fetch_result.h"

namespace orvane::update_framework {

// What the updater needs of the platform it runs on. Each platform implements these over its
// own services; what the updater does with them (feed_updater.cpp) is the same everywhere.

/// The host's thread and its loop, where the updater's state lives and its timer runs.
class HostLoop {
 public:
  virtual ~HostLoop() = default;
  /// Queues `work` to run once on the host's thread, soon, and lets go of it there: what it
  /// holds is never released on the posting thread. Callable from any thread.
  virtual void post(std::function<void()> work) = 0;
  /// Runs `work` once on the host's thread after `delay`, in place of the timer set before.
  /// Called on the host's thread only.
  virtual void setTimer(std::chrono::seconds delay, std::function<void()> work) = 0;
  /// Drops the timer; its work does not run. Called on the host's thread only.
  virtual void cancelTimer() = 0;
};

/// Fetches the settings' feed as fetch_result.h describes, off the host's thread.
class FeedFetcher {
 public:
  virtual ~FeedFetcher() = default;
  /// Starts a fetch; `done` is called once, on any thread, possibly before this returns.
  /// Called on the host's thread.
  virtual void fetch(std::function<void(FetchResult)> done) = 0;
};

/// Tells the user. Called on the host's thread; never waits for the user.
class UserNotifier {
 public:
  virtual ~UserNotifier() = default;
  virtual void show(Notice notice) = 0;
};

/// The updater's log: details for whoever looks (`info`), and problems that the host's
/// developer should see (`problem`). Callable from any thread.
class UpdateLog {
 public:
  virtual ~UpdateLog() = default;
  virtual void info(const std::string& line) = 0;
  virtual void problem(const std::string& line) = 0;
};

struct UpdaterPlatform {
  std::unique_ptr<HostLoop> host;
  std::unique_ptr<FeedFetcher> fetcher;
  std::unique_ptr<UserNotifier> notifier;
  std::unique_ptr<UpdateLog> log;
};

}  // namespace orvane::update_framework
