// The platform the code is built for, as 0/1 macros: here macOS on a Mac, never iOS. Only
// GoogleTest's headers read them (for the macOS contract tests).
#pragma once

#define TARGET_OS_MAC 1
#define TARGET_OS_OSX 1
#define TARGET_OS_IPHONE 0
#define TARGET_OS_IOS 0
#define TARGET_OS_TV 0
#define TARGET_OS_WATCH 0
#define TARGET_OS_SIMULATOR 0
