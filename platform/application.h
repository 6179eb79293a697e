#pragma once

#include <memory>

namespace orvane {

/// The process's application object: how a helper process, which has no window, gets a system
/// prompt seen. Abstract so tests can record the calls.
class Application {
 public:
  virtual ~Application() = default;
  /// Lets the process show system prompts without a window or a Dock icon; in force until the
  /// process ends. The loop may need a moment to take it in.
  virtual void allowPrompts() = 0;
  /// Brings the process forward, so that the prompt it shows is seen.
  virtual void bringForward() = 0;
};

std::unique_ptr<Application> makeApplication();

}  // namespace orvane
