#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <variant>

#include <libsoup/soup.h>

#include "platform/linux/support/glib_handles.h"

namespace orvane::linux_support {

struct BodyTooLarge {};
struct BodyReadFailed {
  std::string message;  // GIO's text, or empty when it gave none
};
/// The whole body, or why reading it stopped.
using BodyReadResult = std::variant<std::string, BodyTooLarge, BodyReadFailed>;

/// Whether the response headers of `message` already declare a body longer than `maxBytes`.
bool declaresBodyOver(SoupMessage* message, std::size_t maxBytes);

/// Reads `body` to its end in chunks on the thread's default context, giving up as soon as more
/// than `maxBytes` have arrived, and calls `done` once there. A body left before its end is
/// closed, which drops the connection instead of reading the rest. `cancellable` stops the read
/// with a failure.
void readBodyBounded(GObjectPtr<GInputStream> body, GCancellable* cancellable, std::size_t maxBytes,
                     std::function<void(BodyReadResult)> done);

}  // namespace orvane::linux_support
