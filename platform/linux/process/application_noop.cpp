// The application object on Linux, where a helper process has nothing to set up for a prompt.
#include "platform/application.h"

namespace orvane::linux_process {

namespace {

// A helper process has no Dock icon or window order on Linux: the calls are accepted and do
// nothing.
class NoopApplication final : public orvane::Application {
 public:
  void allowPrompts() override {}
  void bringForward() override {}
};

}  // namespace

}  // namespace orvane::linux_process

namespace orvane {

// Defined where platform/application.h declares it.
std::unique_ptr<Application> makeApplication() { return std::make_unique<orvane::linux_process::NoopApplication>(); }

}  // namespace orvane
