#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/json_line.h"
#include "platform/calendar_store.h"

/// The agenda: the events of the window from `lookbackHours` before now to `daysAhead` days
/// after now, sorted by start, duplicates collapsed, as event records. Passes the access gate
/// first; its AccessError goes to the caller.
std::vector<Payload> fetchEvents(int64_t daysAhead, int64_t lookbackHours);

/// The listing payload around the records; `updatedAt` is read now.
Payload listingPayload(std::vector<Payload> records);
