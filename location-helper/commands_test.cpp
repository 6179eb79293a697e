// Tests of location-helper's commands and endings, over fakes on the real main loop.
#include "location-helper/commands.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "common/bounded_wait.h"
#include "location-helper/exit_policy.h"
#include "platform/fake/fake_geocoder.h"
#include "platform/fake/fake_location_manager.h"
#include "platform/run_loop.h"

namespace orvane::location_helper {
namespace {

using namespace fake;
using common::Payload;

using std::chrono::milliseconds;
namespace auth = LocationAuthorization;

// The geocoder answers every lookup with one placemark whose locality and administrative area are
// both "Oslo". They are canonically equal, so a located payload is named just "Oslo".
struct Fixture {
  FakeLocationManager* manager;
  FakeGeocoding geocoding{FakeGeocoding::Answer{std::vector<Placemark>{{"Oslo", {}, "Oslo", {}}}, std::nullopt}, {}};
  std::unique_ptr<Locator> locator;

  explicit Fixture(int status) {
    auto fake = std::make_unique<FakeLocationManager>();
    // The raw pointer is kept before ownership moves into the Locator, so tests can drive and
    // inspect the fake for as long as the locator lives.
    manager = fake.get();
    manager->status = status;
    locator = std::make_unique<Locator>(std::move(fake), geocoding.factory());
  }
};

TEST(Commands, OnlyTheExactWordsRunSomething) {
  const Payload unknown = {{"ok", false}, {"reason", "bad-args"}, {"error", "Unknown command"}};
  // Near misses of the command words are all unknown: letter-case variants, surrounding spaces, an
  // option, the empty word and a non-ASCII letter. None of them may touch the manager at all.
  for (const char* word :
       {"", "Status", "STATUS", "CURRENT", "Request", " status", "status ", "--help", "stat\u00fcs"}) {
    SCOPED_TRACE(word);
    Fixture f(auth::authorized);
    EXPECT_EQ(commandPayload(word, *f.locator), unknown);
    EXPECT_EQ(f.manager->locationRequests + f.manager->authorizationRequests + f.manager->servicesQueries, 0);
  }
  // "status" reads the permission state and the services switch without asking for permission or a
  // location, even when permission is denied.
  Fixture f(auth::denied);
  EXPECT_EQ(commandPayload("status", *f.locator),
            (Payload{{"ok", true}, {"status", "denied"}, {"servicesEnabled", true}}));
  EXPECT_EQ(f.manager->locationRequests + f.manager->authorizationRequests, 0);
}

TEST(Commands, CurrentAndRequestWaitForTheFixDeliveredOnTheMainLoop) {
  for (const char* word : {"current", "request"}) {
    SCOPED_TRACE(word);
    Fixture f(auth::authorized);
    // The fix is posted to the main loop rather than sent inside requestLocation. The located
    // payload therefore proves that the request kept running the loop until the callback arrived.
    f.manager->onRequestLocation = [](FakeLocationManager& m) {
      postToMain([&m] { m.sendLocations({{59.9133301, 10.7389701, 3000}}); });
    };
    EXPECT_EQ(commandPayload(word, *f.locator), (Payload{{"ok", true},
                                                         {"latitude", 59.9133301},
                                                         {"longitude", 10.7389701},
                                                         {"accuracy", 3000.0},
                                                         {"name", "Oslo"}}));
  }
}

TEST(Commands, PromptThenFixThroughTheMainLoop) {
  Fixture f(auth::notDetermined);
  // The permission change arrives through the loop. It makes the Locator call requestLocation,
  // whose hook then posts the fix through the loop in turn.
  f.manager->onRequestAuthorization = [](FakeLocationManager& m) {
    postToMain([&m] {
      m.status = auth::authorized;
      m.sendAuthorizationChange();
    });
  };
  f.manager->onRequestLocation = [](FakeLocationManager& m) {
    postToMain([&m] { m.sendLocations({{1.5, -2.5, 10}}); });
  };
  // Two waits through the loop must fit inside the 5000 ms limit.
  const Payload payload = locationRequest(*f.locator, milliseconds(5000));
  EXPECT_EQ(payload["ok"], true);
  EXPECT_EQ(payload["name"], "Oslo");
}

// Callbacks a few milliseconds apart fall into one slice and are all applied before the end is
// noticed, so their precedence holds; one that comes several slices later is too late.
TEST(Commands, EveryCallbackWithinTheSliceCounts) {
  using Step = std::function<void(FakeLocationManager&)>;
  const Step locate = [](FakeLocationManager& m) { m.sendLocations({{59.9133301, 10.7389701, 3000}}); };
  const Step fail = [](FakeLocationManager& m) { m.sendFailure("lost"); };
  const Step refuse = [](FakeLocationManager& m) {
    m.status = auth::denied;
    m.sendAuthorizationChange();
  };
  const Payload located = {
      {"ok", true}, {"latitude", 59.9133301}, {"longitude", 10.7389701}, {"accuracy", 3000.0}, {"name", "Oslo"}};
  const Payload refused = {{"ok", false}, {"reason", "denied"}, {"status", "denied"}};
  // In the first case the refusal wins because resultPayload checks the denial before the
  // location. In the second, the location is checked before the failure. In the third, the wait
  // has already ended on the fix, so the refusal is never applied.
  const struct {
    const char* name;
    Step first, second;
    milliseconds gap;
    Payload expected;
  } cases[] = {
      {"a refusal 20 ms after the fix", locate, refuse, milliseconds(20), refused},
      {"a fix 20 ms after a failure", fail, locate, milliseconds(20), located},
      {"a refusal 300 ms after the fix", locate, refuse, milliseconds(300), located},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(auth::authorized);
    // Both callbacks are scheduled from inside requestLocation, so the gap between them is
    // measured from the same moment.
    f.manager->onRequestLocation = [&c](FakeLocationManager& m) {
      m.sendLater(milliseconds(0), c.first);
      m.sendLater(c.gap, c.second);
    };
    EXPECT_EQ(locationRequest(*f.locator, milliseconds(5000)), c.expected);
  }
}

TEST(Commands, RefusalEndsWithoutRunningTheLoop) {
  // With permission denied, startRequest finishes the request itself.
  Fixture f(auth::denied);
  bool loopRan = false;
  postToMain([&loopRan] { loopRan = true; });
  // The task posted just above must still be pending afterwards, showing that locationRequest
  // never ran the loop.
  EXPECT_EQ(locationRequest(*f.locator), (Payload{{"ok", false}, {"reason", "denied"}, {"status", "denied"}}));
  EXPECT_FALSE(loopRan);
  runLoopRunOnce(WallClock::now() + common::kSlice);  // leave nothing queued for later tests
  EXPECT_TRUE(loopRan);
}

TEST(Commands, NoAnswerEndsByTheLimit) {
  // Status 4 is none of the known states. startRequest asks for authorization once, nothing ever
  // answers, and the payload labels the state "unknown" after the full 250 ms.
  Fixture f(4);
  const auto started = WallClock::now();
  EXPECT_EQ(locationRequest(*f.locator, milliseconds(250)),
            (Payload{{"ok", false}, {"reason", "timeout"}, {"status", "unknown"}, {"error", "no-location"}}));
  // The limit is a floor: the request must not give up before it.
  EXPECT_GE(WallClock::now() - started, milliseconds(250));
  EXPECT_EQ(f.manager->authorizationRequests, 1);
}

// Every run ends with status 0, whatever its payload reports; no words means "current".
TEST(Commands, RunCommandEndsWithStatusZero) {
  // All cases run with permission denied. No words runs "current" and gives the refusal line. An
  // extra word after "status" is ignored. An unknown word gives the bad-args line.
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{}, "{\"ok\":false,\"reason\":\"denied\",\"status\":\"denied\"}\n"},
      {{"status", "--ignored"}, "{\"ok\":true,\"status\":\"denied\",\"servicesEnabled\":true}\n"},
      {{"where"}, "{\"ok\":false,\"reason\":\"bad-args\",\"error\":\"Unknown command\"}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Fixture f(auth::denied);
    const common::Ending ending = runCommand(c.args, *f.locator);
    EXPECT_EQ(ending.line, c.line);
    EXPECT_EQ(ending.stream, common::Stream::output);
    EXPECT_EQ(ending.status, 0);
  }
}

// Non-ASCII text is written as is. 48.856614000000007 is written as 48.85661400000001. NaN,
// negative infinity and an ill-formed byte string each replace the whole payload with the
// encode-error line, still on standard output with status 0.
TEST(Output, OneLineOrTheEncodeErrorLine) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    Payload payload;
    std::string line;
  } cases[] = {
      {{{"ok", true}, {"latitude", 0.1}, {"name", "Tromsø"}}, "{\"ok\":true,\"latitude\":0.1,\"name\":\"Tromsø\"}\n"},
      {{{"ok", true}, {"latitude", 48.856614000000007}}, "{\"ok\":true,\"latitude\":48.85661400000001}\n"},
      {{{"ok", true}, {"latitude", nan}}, kEncodeErrorLine},
      {{{"ok", true}, {"longitude", -inf}}, kEncodeErrorLine},
      {{{"ok", true}, {"name", "\xff\xfe"}}, kEncodeErrorLine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const common::Ending ending = endingWithStatusZero(c.payload);
    EXPECT_EQ(ending.line, c.line);
    EXPECT_EQ(ending.stream, common::Stream::output);
    EXPECT_EQ(ending.status, 0);
  }
}

}  // namespace
}  // namespace orvane::location_helper
