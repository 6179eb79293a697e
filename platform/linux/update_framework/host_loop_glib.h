#pragma once

#include <memory>

#include "update_framework/updater_platform.h"

namespace orvane::linux_update_framework {

/// The host's thread as the GLib default main context, which the host's main loop runs: posted
/// work and the timer are sources attached there.
std::unique_ptr<update_framework::HostLoop> makeGLibHostLoop();

}  // namespace orvane::linux_update_framework
