#pragma once

#include <string>
#include <vector>

#include "calendar-helper/services.h"
#include "common/program_exit.h"

namespace orvane::calendar_helper {

/// One run of calendar-helper: the command named by the first word ("status" when there are no
/// words) with the options among `args`, and how the run ends. An outcome that stops the events or
/// create work (the access gate's, a store's error, a refused value) ends as its payload.
common::Ending runCommand(const std::vector<std::string>& args, Services& services);

}  // namespace orvane::calendar_helper
