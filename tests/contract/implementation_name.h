#pragma once

#include <string>

namespace orvane::test_support {

// Names each instantiation of a typed contract suite after its traits' kName, so that a failing
// case says which implementation broke the promise.
struct ImplementationName {
  template <typename Traits>
  static std::string GetName(int) {
    return Traits::kName;
  }
};

}  // namespace orvane::test_support
