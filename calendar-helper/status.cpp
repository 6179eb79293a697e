// The calendar permission state as a status label, and the status and denial payloads.
#include "calendar-helper/status.h"

namespace orvane::calendar_helper {

using common::Payload;

// fullAccess is labelled "authorized", not by its own name. Any other integer, negative ones
// included, gives "unknown".
std::string statusLabel(int rawState) {
  switch (rawState) {
    case CalendarAuthorization::notDetermined: return "notDetermined";
    case CalendarAuthorization::restricted: return "restricted";
    case CalendarAuthorization::denied: return "denied";
    case CalendarAuthorization::fullAccess: return "authorized";
    case CalendarAuthorization::writeOnly: return "writeOnly";
    default: return "unknown";
  }
}

// Asks the store on every call, so two calls can give different labels.
std::string authorizationStatus(CalendarStore& store) { return statusLabel(store.authorizationStatus()); }

// The label is read once, so all flags describe the same state. writeOnly sets both canRequest and
// needsSettings, and "unknown" sets every flag false.
Payload statusPayload(CalendarStore& store) {
  const std::string label = authorizationStatus(store);
  Payload payload;
  payload["ok"] = true;
  payload["platform"] = "darwin";
  payload["status"] = label;
  payload["authorized"] = label == "authorized";
  payload["canRequest"] = label == "notDetermined" || label == "writeOnly";
  payload["needsSettings"] = label == "writeOnly" || label == "denied" || label == "restricted";
  return payload;
}

// Any label other than the three named ones, such as "authorized", "unknown" or an empty one, gets
// the not-granted text.
std::string deniedMessage(const std::string& label) {
  if (label == "writeOnly") {
    return "Calendar is Write Only. Orvane needs Full Access to read events. Open System Settings "
           "\u2192 Privacy & Security \u2192 Calendars, find Orvane, and turn on Full Access.";
  }
  if (label == "denied" || label == "restricted") {
    return "Calendar access denied. Enable Orvane in System Settings \u2192 Privacy & Security "
           "\u2192 Calendars (Full Access).";
  }
  return "Calendar access was not granted. Enable Full Access for Orvane in System Settings "
         "\u2192 Privacy & Security \u2192 Calendars.";
}

// authorized is always false whatever the label. needsSettings here leaves out restricted, so
// restricted with reason "denied" gives false, while the reason "needsSettings" makes it true for
// any label.
Payload deniedPayload(CalendarStore& store, const std::optional<std::string>& status, const std::string& reason) {
  const std::string label = status ? *status : authorizationStatus(store);
  Payload payload;
  payload["ok"] = false;
  payload["reason"] = reason;
  payload["status"] = label;
  payload["authorized"] = false;
  payload["needsSettings"] = reason == "needsSettings" || label == "writeOnly" || label == "denied";
  payload["error"] = deniedMessage(label);
  return payload;
}

}  // namespace orvane::calendar_helper
