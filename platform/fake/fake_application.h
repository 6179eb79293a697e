#pragma once

#include <string>
#include <vector>

#include "platform/application.h"

/// Records the application calls in order.
class FakeApplication final : public Application {
 public:
  std::vector<std::string> calls;
  void setAccessoryActivationPolicy() override { calls.push_back("setAccessoryActivationPolicy"); }
  void activateIgnoringOtherApps() override { calls.push_back("activateIgnoringOtherApps"); }
};
