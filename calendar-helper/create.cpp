#include "calendar-helper/create.h"

#include "calendar-helper/access.h"

Payload createEvent(const std::string&, double, double, const std::optional<std::string>&,
                    const std::optional<std::string>&, bool) {
  ensureAccess();
  throw AccessError::failed("Creating events is not available yet.");
}
