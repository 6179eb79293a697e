// The main thread's loop is its NSRunLoop. Posted work goes to the main dispatch queue, which
// that run loop serves, so it runs inside the programs' own waiting slices.
#import <Foundation/Foundation.h>

#include "platform/darwin/foundation_conversions.h"
#include "platform/run_loop.h"

namespace orvane {

void runLoopRunOnce(Deadline limit) {
  // A pool per pass, so that what the frameworks autorelease in a long wait is freed as it goes.
  @autoreleasepool {
    [[NSRunLoop currentRunLoop] runMode:NSDefaultRunLoopMode beforeDate:darwin::toNSDate(limit)];
  }
}

void runLoopRunUntil(Deadline limit) {
  // runMode:beforeDate: returns after each handled source; keep running until the limit.
  while (DeadlineClock::now() < limit) runLoopRunOnce(limit);
  // One more pass, which does not wait: what fell due while this thread was held up past the
  // limit still belongs to this run.
  runLoopRunOnce(limit);
}

void postToMain(std::function<void()> work) {
  dispatch_async(dispatch_get_main_queue(), ^{
    work();
  });
}

}  // namespace orvane
