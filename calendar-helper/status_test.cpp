// Tests of the status labels and the status and denial payloads.
#include "calendar-helper/status.h"

#include <gtest/gtest.h>

#include "calendar-helper/fake_services.h"

namespace orvane::calendar_helper {
namespace {

using namespace fake;
using common::Payload;

namespace auth = CalendarAuthorization;

// The expected messages are written out in full, not taken from deniedMessage, so any change to
// the wording makes these checks fail.
const char* kWriteOnly =
    "Calendar is Write Only. Orvane needs Full Access to read events. Open System Settings "
    "\u2192 Privacy & Security \u2192 Calendars, find Orvane, and turn on Full Access.";
const char* kDenied =
    "Calendar access denied. Enable Orvane in System Settings \u2192 Privacy & Security "
    "\u2192 Calendars (Full Access).";
const char* kNotGranted =
    "Calendar access was not granted. Enable Full Access for Orvane in System Settings "
    "\u2192 Privacy & Security \u2192 Calendars.";

// Holds the fakes of the case being run. installFakeStore replaces them, destroying the previous
// FakeServices.
std::unique_ptr<FakeServices> current;

// Builds fresh fakes whose store reports the given raw state, and returns that store.
FakeCalendarStore& installFakeStore(int status) {
  current = std::make_unique<FakeServices>();
  current->store.status = status;
  return current->store;
}

TEST(StatusPayload, MapsEveryRawState) {
  struct Case {
    int raw;
    const char* label;
    bool authorized, canRequest, needsSettings;
  };
  // Covers each named state plus two integers the list does not name, which must all map to
  // "unknown" with every flag false.
  const Case cases[] = {
      {auth::notDetermined, "notDetermined", false, true, false},
      {auth::restricted, "restricted", false, false, true},
      {auth::denied, "denied", false, false, true},
      {auth::fullAccess, "authorized", true, false, false},
      {auth::writeOnly, "writeOnly", false, true, true},
      {5, "unknown", false, false, false},  // states the list does not name pass through
      {-1, "unknown", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    // A fresh store for each case, so no state carries over from the case before.
    installFakeStore(c.raw);
    const Payload expected = {{"ok", true},
                              {"platform", "darwin"},
                              {"status", c.label},
                              {"authorized", c.authorized},
                              {"canRequest", c.canRequest},
                              {"needsSettings", c.needsSettings}};
    EXPECT_EQ(statusPayload(current->store), expected);
  }
}

// needsSettings comes from two sources, the label or the reason "needsSettings". The message
// depends on the label alone.
TEST(DeniedPayload, NeedsSettingsAndMessageFollowStatusAndReason) {
  struct Case {
    const char* status;
    const char* reason;
    bool needsSettings;
    const char* message;
  };
  const Case cases[] = {
      {"restricted", "denied", false, kDenied},        {"restricted", "needsSettings", true, kDenied},
      {"writeOnly", "denied", true, kWriteOnly},       {"denied", "denied", true, kDenied},
      {"notDetermined", "denied", false, kNotGranted}, {"authorized", "needsSettings", true, kNotGranted},
      {"unknown", "denied", false, kNotGranted},       {"", "denied", false, kNotGranted},
  };
  // One store serves every case: each passes its status, so the store's notDetermined is never
  // read.
  installFakeStore(auth::notDetermined);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.status) + "/" + c.reason);
    const Payload expected = {{"ok", false},
                              {"reason", c.reason},
                              {"status", c.status},
                              {"authorized", false},
                              {"needsSettings", c.needsSettings},
                              {"error", c.message}};
    // std::string(c.status) always makes the status present. The empty string is a present, empty
    // label, not none, so the store is not consulted.
    EXPECT_EQ(deniedPayload(current->store, std::string(c.status), c.reason), expected);
  }
}

// With no status given, each call reads the store afresh. Changing fake.status between two calls
// changes the label.
TEST(DeniedPayload, WithoutAStatusReadsTheCurrentLabel) {
  FakeCalendarStore& fake = installFakeStore(auth::writeOnly);
  Payload payload = deniedPayload(fake, std::nullopt);
  EXPECT_EQ(payload["status"], "writeOnly");
  // The reason defaults to "denied" when none is passed.
  EXPECT_EQ(payload["reason"], "denied");
  EXPECT_EQ(payload["error"], kWriteOnly);
  fake.status = auth::denied;
  EXPECT_EQ(deniedPayload(fake, std::nullopt)["status"], "denied");
}

}  // namespace
}  // namespace orvane::calendar_helper
