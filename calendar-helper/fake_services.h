#pragma once

#include "calendar-helper/services.h"
#include "platform/fake/fake_application.h"
#include "platform/fake/fake_calendar_store.h"

namespace orvane::calendar_helper {

/// The commands' services over fakes, for the tests. Destroying it waits for the fake store's
/// answering threads.
struct FakeServices {
  fake::FakeCalendarStore store;
  fake::FakeApplication application;
  Services services{store, application};
};

}  // namespace orvane::calendar_helper
