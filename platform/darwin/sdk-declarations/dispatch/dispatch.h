// The main dispatch queue and submission to it, at once or after a time. Under Objective-C,
// dispatch objects are Objective-C objects that ARC manages.
#pragma once

#import <objc/NSObject.h>
#import <os/availability.h>
#import <os/object.h>

#include <stdint.h>

#define DISPATCH_EXPORT extern "C" __attribute__((visibility("default")))
#define DISPATCH_NONNULL_ALL __attribute__((__nonnull__))
#define DISPATCH_NOTHROW __attribute__((__nothrow__))
#define DISPATCH_CONST __attribute__((__const__))

_Pragma("clang assume_nonnull begin")

typedef void (^dispatch_block_t)(void);

@protocol OS_dispatch_object <OS_object>
@end
@protocol OS_dispatch_queue <OS_dispatch_object>
@end
@protocol OS_dispatch_queue_serial <OS_dispatch_queue>
@end
@protocol OS_dispatch_queue_main <OS_dispatch_queue_serial>
@end
typedef NSObject<OS_dispatch_queue> *dispatch_queue_t;
typedef NSObject<OS_dispatch_queue_main> *dispatch_queue_main_t;

DISPATCH_EXPORT DISPATCH_CONST DISPATCH_NOTHROW dispatch_queue_main_t dispatch_get_main_queue(void);

API_AVAILABLE(macos(10.6), ios(4.0))
DISPATCH_EXPORT DISPATCH_NONNULL_ALL DISPATCH_NOTHROW
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);

// Times: nanoseconds on the system's clock; DISPATCH_TIME_NOW and an offset from it.
typedef uint64_t dispatch_time_t;
#define DISPATCH_TIME_NOW (0ull)
#define NSEC_PER_SEC 1000000000ull

API_AVAILABLE(macos(10.6), ios(4.0))
DISPATCH_EXPORT DISPATCH_NOTHROW
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);

API_AVAILABLE(macos(10.6), ios(4.0))
DISPATCH_EXPORT DISPATCH_NOTHROW
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block);

_Pragma("clang assume_nonnull end")
