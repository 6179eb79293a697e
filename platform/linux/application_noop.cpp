// The application object on Linux, where a helper process has nothing to set up for a prompt.
#include "platform/application.h"

namespace {

// A helper process has no Dock icon or window order on Linux: the calls are accepted and do
// nothing.
class NoopApplication final : public orvane::Application {
 public:
  void allowPrompts() override {}
  void bringForward() override {}
};

}  // namespace

std::unique_ptr<orvane::Application> orvane::makeApplication() { return std::make_unique<NoopApplication>(); }
