// Unified logging: a log object for a subsystem and category, and messages of a type. The
// message macro is spelled as a call that clang checks as an os_log format; it logs nothing. Its
// format must be a string literal, as Apple's macro requires (it places the format in the binary
// for the log's reader): the macro joins it to an empty literal, which nothing else compiles with.
#pragma once

#import <os/availability.h>
#import <os/object.h>

#include <stdint.h>

_Pragma("clang assume_nonnull begin")

@protocol OS_os_log <OS_object>
@end
typedef NSObject<OS_os_log> *os_log_t;

typedef uint8_t os_log_type_t;
enum : os_log_type_t {
  OS_LOG_TYPE_DEFAULT = 0x00,
  OS_LOG_TYPE_INFO = 0x01,
};

API_AVAILABLE(macos(10.12), ios(10.0), watchos(3.0), tvos(10.0))
extern "C" __attribute__((ns_returns_retained)) os_log_t os_log_create(const char *subsystem, const char *category);

extern "C" void sdkdecl_os_log_with_type(os_log_t log, os_log_type_t type, const char *format, ...)
    __attribute__((format(os_log, 3, 4)));
#define os_log_with_type(log, type, format, ...) \
  sdkdecl_os_log_with_type(log, type, "" format __VA_OPT__(, ) __VA_ARGS__)

_Pragma("clang assume_nonnull end")
