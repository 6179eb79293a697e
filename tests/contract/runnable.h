#pragma once

// Traits whose platform leaves decisions, prompts and services to a person (a Mac) may say which
// tests they cannot set up there, with a static `reasonNotToRun(test name)`; the suites skip
// those tests with the reason. Traits without it run every test.

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace orvane::test_support {

template <typename Traits>
std::optional<std::string> reasonNotToRun() {
  if constexpr (requires { Traits::reasonNotToRun(std::string()); }) {
    return Traits::reasonNotToRun(::testing::UnitTest::GetInstance()->current_test_info()->name());
  } else {
    return std::nullopt;
  }
}

}  // namespace orvane::test_support
