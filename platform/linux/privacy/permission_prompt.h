#pragma once

#include <string>
#include <variant>

namespace orvane::linux_privacy {

// The permission prompt: the program named by `[privacy] prompt`, else a zenity dialog when a
// display is available, run without a shell as `PROMPT SERVICE BUNDLE_ID APP_NAME MESSAGE`.
// Exit status 0 allows, 1 refuses, anything else dismisses without a decision.

namespace prompt {
struct Allowed {};
struct Refused {};
struct Dismissed {};
struct Unavailable {};  // no display and no prompt configured
struct FailedToStart {
  std::string message;
};  // names the program
}  // namespace prompt

using PromptResult =
    std::variant<prompt::Allowed, prompt::Refused, prompt::Dismissed, prompt::Unavailable, prompt::FailedToStart>;

/// Runs the prompt and waits for it, blocking the calling thread (never the main thread). The
/// prompt is ended when this process exits.
PromptResult runPermissionPrompt(const std::string& service, const std::string& bundleId, const std::string& appName,
                                 const std::string& message);

}  // namespace orvane::linux_privacy
