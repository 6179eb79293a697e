#pragma once

#include <memory>

#include "update_framework/updater_platform.h"

namespace orvane::linux_update {

/// GLib's log in the domain OrvaneUpdate: details at info level (G_MESSAGES_DEBUG=OrvaneUpdate
/// shows them), problems as messages, which are always shown.
std::unique_ptr<update::UpdateLog> makeGLibUpdateLog();

}  // namespace orvane::linux_update
