// API_AVAILABLE, API_DEPRECATED, API_DEPRECATED_WITH_REPLACEMENT and API_UNAVAILABLE, spelled as
// clang's availability attribute, one attribute per platform named in the list:
//   API_AVAILABLE(macos(10.9), ios(6.0))
//   API_DEPRECATED("message", macos(10.0, 14.0))
#pragma once

// Pastes through a second macro so that an argument such as SDKDECL_COUNT(...) expands to its
// number before the paste, giving SDKDECL_EACH_2 rather than a name built from the unexpanded
// call.
#define SDKDECL_CAT(a, b) SDKDECL_CAT_(a, b)
#define SDKDECL_CAT_(a, b) a##b
// The rescan turns the commas that SDKDECL_SPLIT produces into separate arguments; without it,
// `macos, 10.9` would reach the attribute macro as a single argument.
#define SDKDECL_APPLY(macro, ...) macro(__VA_ARGS__)

// Counts 1 to 4 arguments.
#define SDKDECL_COUNT(...) SDKDECL_COUNT_(__VA_ARGS__, 4, 3, 2, 1, 0)
// Picks the fifth argument: SDKDECL_COUNT(p1, p2) becomes SDKDECL_COUNT_(p1, p2, 4, 3, 2, 1, 0),
// whose fifth argument is 2.
#define SDKDECL_COUNT_(a, b, c, d, n, ...) n

// SDKDECL_EACH(m, x, p1, p2) is m(x, p1) m(x, p2).
#define SDKDECL_EACH(m, x, ...) SDKDECL_CAT(SDKDECL_EACH_, SDKDECL_COUNT(__VA_ARGS__))(m, x, __VA_ARGS__)
#define SDKDECL_EACH_1(m, x, a) m(x, a)
#define SDKDECL_EACH_2(m, x, a, b) m(x, a) m(x, b)
#define SDKDECL_EACH_3(m, x, a, b, c) m(x, a) m(x, b) m(x, c)
#define SDKDECL_EACH_4(m, x, a, b, c, d) m(x, a) m(x, b) m(x, c) m(x, d)

// macos(10.9) becomes `macos, 10.9`; macos(10.0, 14.0) becomes `macos, 10.0, 14.0`.
#define SDKDECL_SPLIT(platform_versions) SDKDECL_PLATFORM_##platform_versions
#define SDKDECL_PLATFORM_macos(...) macos, __VA_ARGS__
#define SDKDECL_PLATFORM_ios(...) ios, __VA_ARGS__
#define SDKDECL_PLATFORM_watchos(...) watchos, __VA_ARGS__
#define SDKDECL_PLATFORM_tvos(...) tvos, __VA_ARGS__

// The first parameter goes unused so that every per-platform macro shares the m(x, p) shape that
// SDKDECL_EACH calls; API_AVAILABLE passes it empty.
#define SDKDECL_INTRODUCED(unused, p) SDKDECL_APPLY(SDKDECL_INTRODUCED_ATTRIBUTE, SDKDECL_SPLIT(p))
#define SDKDECL_INTRODUCED_ATTRIBUTE(platform, from) \
  __attribute__((availability(platform, introduced = from)))
#define SDKDECL_DEPRECATED(message_, p) SDKDECL_APPLY(SDKDECL_DEPRECATED_ATTRIBUTE, message_, SDKDECL_SPLIT(p))
#define SDKDECL_DEPRECATED_ATTRIBUTE(message_, platform, from, to) \
  __attribute__((availability(platform, introduced = from, deprecated = to, message = message_)))
#define SDKDECL_REPLACED(replacement_, p) SDKDECL_APPLY(SDKDECL_REPLACED_ATTRIBUTE, replacement_, SDKDECL_SPLIT(p))
#define SDKDECL_REPLACED_ATTRIBUTE(replacement_, platform, from, to) \
  __attribute__((availability(platform, introduced = from, deprecated = to, replacement = replacement_)))
// The platform comes bare, without versions, so it is not split: API_UNAVAILABLE(ios) gives
// availability(ios, unavailable).
#define SDKDECL_UNAVAILABLE(unused, platform) __attribute__((availability(platform, unavailable)))

// API_AVAILABLE(macos(10.9), ios(6.0)) gives two attributes, introduced = 10.9 for macos and
// introduced = 6.0 for ios.
#define API_AVAILABLE(...) SDKDECL_EACH(SDKDECL_INTRODUCED, , __VA_ARGS__)
#define API_DEPRECATED(message, ...) SDKDECL_EACH(SDKDECL_DEPRECATED, message, __VA_ARGS__)
#define API_DEPRECATED_WITH_REPLACEMENT(replacement, ...) SDKDECL_EACH(SDKDECL_REPLACED, replacement, __VA_ARGS__)
#define API_UNAVAILABLE(...) SDKDECL_EACH(SDKDECL_UNAVAILABLE, , __VA_ARGS__)
