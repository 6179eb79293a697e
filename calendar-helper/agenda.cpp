#include "calendar-helper/agenda.h"

#include "calendar-helper/access.h"

std::vector<Payload> fetchEvents(int64_t, int64_t) {
  ensureAccess();
  return {};
}

Payload listingPayload(std::vector<Payload> records) {
  Payload payload;
  payload["ok"] = true;
  payload["source"] = "eventkit";
  payload["eventCount"] = records.size();
  payload["events"] = std::move(records);
  return payload;
}
