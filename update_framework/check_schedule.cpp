// The automatic checks' timer on the host's loop: the first at once, then one per interval.
#include "update_framework/check_schedule.h"

#include <algorithm>

namespace orvane::update_framework {

CheckSchedule::CheckSchedule(HostLoop& host, std::chrono::seconds interval, std::function<void()> check)
    : host_(host),
      interval_(interval == interval.zero() ? interval : std::max(interval, kShortestCheckInterval)),
      check_(std::move(check)) {}

CheckSchedule::~CheckSchedule() {
  if (running_) host_.cancelTimer();
}

void CheckSchedule::start() {
  if (running_ || interval_ == interval_.zero()) return;
  running_ = true;
  // On the host's loop rather than here: the host is still starting the updater.
  host_.setTimer(std::chrono::seconds(0), [this] { due(); });
}

void CheckSchedule::due() {
  // The next one an interval after this one starts, however long this one takes.
  host_.setTimer(interval_, [this] { due(); });
  check_();
}

}  // namespace orvane::update_framework
