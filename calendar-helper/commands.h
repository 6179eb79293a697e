#pragma once

#include <string>
#include <vector>

#include "calendar-helper/services.h"
#include "common/program_exit.h"

namespace orvane::calendar_helper {

/// One run of calendar-helper: the command named by the first word ("status" when there are no
/// words) with the options among `args`, and how the run ends. Errors thrown by the events and
/// create work end as their failure payloads.
common::Ending runCommand(const std::vector<std::string>& args, Services& services);

}  // namespace orvane::calendar_helper
