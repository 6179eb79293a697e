#pragma once

namespace orvane::test_support {

/// What the user does with the next permission prompt, as the contract tests script it.
enum class PromptAnswer { allow, refuse, dismiss };

}  // namespace orvane::test_support
