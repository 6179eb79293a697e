// The application object on Linux, which has nothing to do.
#include "platform/application.h"

namespace orvane::linux_process {

namespace {

// A helper process has no Dock icon or window order on Linux: the calls are accepted and do
// nothing.
class NoopApplication final : public Application {
 public:
  void setAccessoryActivationPolicy() override {}
  void activateIgnoringOtherApps() override {}
};

}  // namespace

}  // namespace orvane::linux_process

// Defined where platform/application.h declares it.
std::unique_ptr<Application> makeApplication() { return std::make_unique<orvane::linux_process::NoopApplication>(); }
