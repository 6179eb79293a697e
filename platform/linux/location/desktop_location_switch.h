#pragma once

#include <optional>

namespace orvane::linux_location {

/// The desktop's own location switch, where the desktop states one: GNOME's
/// `org.gnome.system.location` `enabled`, read through GSettings. It counts when the user has set
/// it, or on a GNOME desktop (XDG_CURRENT_DESKTOP), whose agent applies the key's default too.
/// Nothing when the schema is not installed or the desktop does not state the switch. Asked afresh
/// on every call.
std::optional<bool> desktopLocationSwitch();

}  // namespace orvane::linux_location
