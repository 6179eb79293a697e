#pragma once

#include <chrono>
#include <functional>

#include "update_framework/update_settings.h"
#include "update_framework/updater_platform.h"

namespace orvane::update_framework {

/// The automatic checks: once started, the first one at once, then one every interval, and
/// never more often than kShortestCheckInterval. Lives on the host's thread; destroying it stops it.
class CheckSchedule {
 public:
  CheckSchedule(HostLoop& host, std::chrono::seconds interval, std::function<void()> check);
  ~CheckSchedule();
  CheckSchedule(const CheckSchedule&) = delete;
  CheckSchedule& operator=(const CheckSchedule&) = delete;

  /// Starts the checks; a zero interval means none.
  void start();

 private:
  void due();

  HostLoop& host_;
  const std::chrono::seconds interval_;
  const std::function<void()> check_;
  bool running_ = false;
};

}  // namespace orvane::update_framework
