// The updater's log on Linux: GLib's log in the domain OrvaneUpdate.
#include "platform/linux/update_framework/update_log_glib.h"

#include <glib.h>

using namespace orvane::update_framework;

namespace orvane::linux_update_framework {

namespace {

class GLibUpdateLog final : public UpdateLog {
 public:
  void info(const std::string& line) override { g_info("%s", line.c_str()); }
  void problem(const std::string& line) override { g_message("%s", line.c_str()); }
};

}  // namespace

std::unique_ptr<UpdateLog> makeGLibUpdateLog() { return std::make_unique<GLibUpdateLog>(); }

}  // namespace orvane::linux_update_framework
