#pragma once

#include <memory>

/// The process's application object: how a helper process shows system interface.
/// Abstract so tests can record the calls.
class Application {
 public:
  virtual ~Application() = default;
  /// Lets the process show system interface without a Dock icon.
  virtual void setAccessoryActivationPolicy() = 0;
  /// Brings the process to the front.
  virtual void activateIgnoringOtherApps() = 0;
};

std::unique_ptr<Application> makeApplication();
