#pragma once

#include <string>
#include <vector>

#include "platform/application.h"

namespace orvane::fake {

/// Records the application calls in order.
class FakeApplication final : public Application {
 public:
  std::vector<std::string> calls;
  void allowPrompts() override { calls.push_back("allowPrompts"); }
  void bringForward() override { calls.push_back("bringForward"); }
};

}  // namespace orvane::fake
