#pragma once

namespace orvane {

/// Drops every diagnostic that the platform libraries would print (warnings, criticals, debug
/// output), so that a helper's standard error stays empty. Call first thing in main.
void silencePlatformDiagnostics();

}  // namespace orvane
