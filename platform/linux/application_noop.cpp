#include "platform/application.h"

namespace {

// A helper process has no Dock icon or window order on Linux: the calls are accepted and do
// nothing.
class NoopApplication final : public Application {
 public:
  void setAccessoryActivationPolicy() override {}
  void activateIgnoringOtherApps() override {}
};

}  // namespace

std::unique_ptr<Application> makeApplication() { return std::make_unique<NoopApplication>(); }
