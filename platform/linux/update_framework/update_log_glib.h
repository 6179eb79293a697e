#pragma once

#include <memory>

#include "update_framework/updater_platform.h"

namespace orvane::linux_update_framework {

/// GLib's log in the domain OrvaneUpdate: details at info level (G_MESSAGES_DEBUG=OrvaneUpdate
/// shows them), problems as messages, which are always shown.
std::unique_ptr<update_framework::UpdateLog> makeGLibUpdateLog();

}  // namespace orvane::linux_update_framework
