// The updater's log on macOS: os_log in the host's subsystem, in the category "update".
// `log stream --predicate 'category == "update"' --info` shows it.
#import <Foundation/Foundation.h>
#import <os/log.h>

#include "platform/darwin/foundation_conversions.h"
#include "platform/darwin/update_framework/back_ends.h"

using namespace orvane::darwin;
using namespace orvane::update_framework;

namespace orvane::darwin_update_framework {

namespace {

class OsLogUpdateLog final : public UpdateLog {
 public:
  OsLogUpdateLog() {
    @autoreleasepool {
      std::string subsystem = toStdString(NSBundle.mainBundle.bundleIdentifier);
      if (subsystem.empty()) subsystem = "libOrvaneUpdater";
      log_ = os_log_create(subsystem.c_str(), "update");
    }
  }

  // Feed addresses and versions are not personal: shown in full rather than as <private>.
  void info(const std::string& line) override { os_log_with_type(log_, OS_LOG_TYPE_INFO, "%{public}s", line.c_str()); }
  void problem(const std::string& line) override {
    os_log_with_type(log_, OS_LOG_TYPE_DEFAULT, "%{public}s", line.c_str());
  }

 private:
  os_log_t log_;
};

}  // namespace

std::unique_ptr<UpdateLog> makeOsLogUpdateLog() { return std::make_unique<OsLogUpdateLog>(); }

}  // namespace orvane::darwin_update_framework
