// The root protocol of the OS objects (dispatch queues, logs). Under Objective-C they are
// Objective-C objects that ARC manages.
#pragma once

#import <objc/NSObject.h>

@protocol OS_object <NSObject>
@end
