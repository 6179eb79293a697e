// Apple's frameworks report through the unified log, not standard error: nothing to silence.
#include "platform/diagnostics.h"

void orvane::silencePlatformDiagnostics() {}
