// The host loop on macOS: posted work on the main dispatch queue with dispatch_async, the timer with dispatch_after.
#import <Foundation/Foundation.h>

#include <cstdint>

#include "platform/darwin/update_framework/back_ends.h"

using namespace orvane::update_framework;

namespace orvane::darwin_update_framework {

namespace {

class DispatchHostLoop final : public HostLoop {
 public:
  void post(std::function<void()> work) override {
    // A block copies what it captures, so the work goes in a holder of its own: then what the
    // work holds is let go on the main thread, after it ran, and never by the posting thread.
    const auto held = std::make_shared<std::function<void()>>(std::move(work));
    dispatch_async(dispatch_get_main_queue(), ^{
      (*held)();
      *held = nullptr;
    });
  }

  void setTimer(std::chrono::seconds delay, std::function<void()> work) override {
    // A block on its way cannot be withdrawn: each timer has a number, and only the block of the
    // newest one still set runs its work.
    const uint64_t timer = ++*newest_;
    const std::shared_ptr<uint64_t> newest = newest_;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count();
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(nanoseconds)), dispatch_get_main_queue(), ^{
      if (*newest != timer) return;
      ++*newest;  // fired: a later cancel has nothing to drop
      work();
    });
  }

  void cancelTimer() override { ++*newest_; }

  ~DispatchHostLoop() override { cancelTimer(); }

 private:
  std::shared_ptr<uint64_t> newest_ = std::make_shared<uint64_t>(0);
};

}  // namespace

std::unique_ptr<HostLoop> makeDispatchHostLoop() { return std::make_unique<DispatchHostLoop>(); }

}  // namespace orvane::darwin_update_framework
