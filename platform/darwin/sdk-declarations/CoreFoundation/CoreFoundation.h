// The CoreFoundation type identity calls, which tell a property list's booleans from its numbers.
#pragma once

#define CF_EXPORT extern "C" __attribute__((visibility("default")))
#define CF_ASSUME_NONNULL_BEGIN _Pragma("clang assume_nonnull begin")
#define CF_ASSUME_NONNULL_END _Pragma("clang assume_nonnull end")
#define CF_BRIDGED_TYPE(T) __attribute__((objc_bridge(T)))

CF_ASSUME_NONNULL_BEGIN

typedef unsigned long CFTypeID;
typedef const CF_BRIDGED_TYPE(id) void *CFTypeRef;

CF_EXPORT CFTypeID CFGetTypeID(CFTypeRef cf);
CF_EXPORT CFTypeID CFBooleanGetTypeID(void);

CF_ASSUME_NONNULL_END
