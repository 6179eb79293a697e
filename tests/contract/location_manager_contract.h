#pragma once

// The promises of LocationManager, checked against every implementation that can run here. Each
// implementation has a traits type that builds the manager and plays the user and the service:
//
//   struct SomeManagerTraits {
//     // Whether a newly set delegate hears the current state, as setDelegate promises.
//     static constexpr bool kAnnouncesStateToANewDelegate = true;
//     SomeManagerTraits();                             // fresh: nothing decided, no service
//     std::unique_ptr<LocationManager> makeManager();  // called once per traits object
//     void recordDecision(int rawState);               // a decision taken before the test
//     void answerPrompts(PromptAnswer answer);         // what the user does when asked
//     int promptsShown() const;
//     void serviceWithFix();   // a location service with a fix for this application: fix()
//     void serviceRefusing();  // a location service that refuses this application
//     void noService();        // no location service
//     Location fix() const;
//   };
//
// The traits object must outlive the manager. A platform runs the suite over its implementations
// with INSTANTIATE_TYPED_TEST_SUITE_P(Platform, LocationManagerContract, testing::Types<...>).

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/location_manager.h"
#include "platform/run_loop.h"
#include "tests/contract/prompt_answer.h"
#include "tests/contract/runnable.h"

namespace orvane::test_support {

namespace location_contract {

using namespace std::chrono_literals;
namespace auth = LocationAuthorization;

// Records every callback, and whether it came off the main thread or inside a call into the
// manager (the test marks its calls).
class Recorder final : public LocationManagerDelegate {
 public:
  LocationManager* manager = nullptr;
  bool insideACall = false;

  std::vector<int> statesSeen;  // the state read at each authorization callback
  std::vector<std::vector<Location>> fixes;
  std::vector<std::string> failures;
  bool offTheMainThread = false;
  bool duringACall = false;

  std::size_t callbacks() const { return statesSeen.size() + fixes.size() + failures.size(); }
  void clear() {
    statesSeen.clear();
    fixes.clear();
    failures.clear();
  }

  void locationManagerDidChangeAuthorization() override {
    note();
    statesSeen.push_back(manager->authorizationStatus());
  }
  void locationManagerDidUpdateLocations(const std::vector<Location>& locations) override {
    note();
    fixes.push_back(locations);
  }
  void locationManagerDidFailWithError(const LocationError& error) override {
    note();
    failures.push_back(error.message);
  }

 private:
  void note() {
    if (std::this_thread::get_id() != mainThread_) offTheMainThread = true;
    if (insideACall) duringACall = true;
  }
  std::thread::id mainThread_ = std::this_thread::get_id();
};

inline void runFor(std::chrono::milliseconds span) { runLoopRunUntil(DeadlineClock::now() + span); }

// Runs the main loop until `done` holds or `limit` has passed.
inline bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = DeadlineClock::now() + limit;
  while (!done() && DeadlineClock::now() < deadline) runLoopRunOnce(std::min(deadline, DeadlineClock::now() + 50ms));
  return done();
}

// A manager with a recording delegate, the delegate's first callback already heard. The loop
// runs once more before the manager goes, so nothing it posted is left for the next test.
struct Session {
  Recorder recorder;
  std::unique_ptr<LocationManager> manager;

  template <typename Traits>
  explicit Session(Traits& traits) : manager(traits.makeManager()) {
    recorder.manager = manager.get();
    manager->setDelegate(&recorder);
    runFor(200ms);
    recorder.clear();
  }
  ~Session() { runFor(100ms); }

  template <typename Call>
  void call(Call&& work) {
    recorder.insideACall = true;
    work(*manager);
    recorder.insideACall = false;
  }
};

}  // namespace location_contract

template <typename Traits>
class LocationManagerContract : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto reason = reasonNotToRun<Traits>()) GTEST_SKIP() << *reason;
  }
};

TYPED_TEST_SUITE_P(LocationManagerContract);

TYPED_TEST_P(LocationManagerContract, ANewDelegateHearsTheStateOnceOnTheMainLoop) {
  using namespace location_contract;
  if (!TypeParam::kAnnouncesStateToANewDelegate) GTEST_SKIP() << "this manager does not announce the state";
  for (const int decided : {auth::notDetermined, auth::authorized, auth::denied}) {
    SCOPED_TRACE(decided);
    TypeParam traits;
    if (decided != auth::notDetermined) traits.recordDecision(decided);
    Recorder recorder;
    const std::unique_ptr<LocationManager> manager = traits.makeManager();
    recorder.manager = manager.get();
    recorder.insideACall = true;
    manager->setDelegate(&recorder);
    recorder.insideACall = false;
    runFor(500ms);
    EXPECT_EQ(recorder.statesSeen, std::vector<int>{decided});
    EXPECT_EQ(recorder.callbacks(), 1u);
    EXPECT_FALSE(recorder.offTheMainThread);
    EXPECT_FALSE(recorder.duringACall);
    runFor(100ms);
  }
}

TYPED_TEST_P(LocationManagerContract, ADecidedStateIsReadAtOnceAndNotAskedAgain) {
  using namespace location_contract;
  for (const int decided : {auth::authorized, auth::denied, auth::restricted}) {
    SCOPED_TRACE(decided);
    TypeParam traits;
    traits.recordDecision(decided);
    traits.answerPrompts(decided == auth::authorized ? PromptAnswer::refuse : PromptAnswer::allow);
    Session session(traits);
    EXPECT_EQ(session.manager->authorizationStatus(), decided);
    session.call([](LocationManager& m) { m.requestWhenInUseAuthorization(); });
    runFor(500ms);
    EXPECT_EQ(traits.promptsShown(), 0);
    EXPECT_EQ(session.manager->authorizationStatus(), decided);
  }
}

TYPED_TEST_P(LocationManagerContract, APromptsDecisionArrivesThroughAnAuthorizationCallback) {
  using namespace location_contract;
  struct Case {
    PromptAnswer answer;
    int decided;
  };
  for (const Case c : {Case{PromptAnswer::allow, auth::authorized}, Case{PromptAnswer::refuse, auth::denied}}) {
    SCOPED_TRACE(c.decided);
    TypeParam traits;
    traits.answerPrompts(c.answer);
    Session session(traits);
    Recorder& recorder = session.recorder;
    EXPECT_EQ(session.manager->authorizationStatus(), auth::notDetermined);
    EXPECT_EQ(traits.promptsShown(), 0);
    session.call([](LocationManager& m) { m.requestWhenInUseAuthorization(); });
    ASSERT_TRUE(runUntil(
        [&] {
          return std::find(recorder.statesSeen.begin(), recorder.statesSeen.end(), c.decided) !=
                 recorder.statesSeen.end();
        },
        10s));
    EXPECT_EQ(session.manager->authorizationStatus(), c.decided);
    EXPECT_EQ(traits.promptsShown(), 1);
    EXPECT_FALSE(recorder.offTheMainThread);
    EXPECT_FALSE(recorder.duringACall);
  }
}

TYPED_TEST_P(LocationManagerContract, AFixRequestIsAnsweredOnceOnTheMainLoop) {
  using namespace location_contract;
  struct Case {
    const char* name;
    void (TypeParam::*service)();
    bool located;
  };
  const Case cases[] = {
      {"a service with a fix", &TypeParam::serviceWithFix, true},
      {"a service that refuses", &TypeParam::serviceRefusing, false},
      {"no service", &TypeParam::noService, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypeParam traits;
    traits.recordDecision(auth::authorized);
    (traits.*c.service)();
    Session session(traits);
    Recorder& recorder = session.recorder;
    session.call([](LocationManager& m) { m.requestLocation(); });
    // Nothing arrives while the main loop does not run.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(recorder.callbacks(), 0u);
    ASSERT_TRUE(runUntil([&] { return !recorder.fixes.empty() || !recorder.failures.empty(); }, 10s));
    runFor(500ms);
    if (c.located) {
      ASSERT_EQ(recorder.fixes.size(), 1u);
      ASSERT_FALSE(recorder.fixes[0].empty());
      const Location got = recorder.fixes[0].back(), expected = traits.fix();
      EXPECT_EQ(got.latitude, expected.latitude);
      EXPECT_EQ(got.longitude, expected.longitude);
      EXPECT_EQ(got.horizontalAccuracy, expected.horizontalAccuracy);
      EXPECT_TRUE(recorder.failures.empty());
    } else {
      EXPECT_TRUE(recorder.fixes.empty());
      ASSERT_EQ(recorder.failures.size(), 1u);
      EXPECT_FALSE(recorder.failures[0].empty());
    }
    EXPECT_FALSE(recorder.offTheMainThread);
    EXPECT_FALSE(recorder.duringACall);
  }
}

TYPED_TEST_P(LocationManagerContract, ServicesEnabledIsAskedAfreshOnEveryCall) {
  using namespace location_contract;
  TypeParam traits;
  Session session(traits);
  EXPECT_FALSE(session.manager->locationServicesEnabled());
  traits.serviceWithFix();
  EXPECT_TRUE(session.manager->locationServicesEnabled());
  traits.noService();
  EXPECT_FALSE(session.manager->locationServicesEnabled());
}

REGISTER_TYPED_TEST_SUITE_P(LocationManagerContract, ANewDelegateHearsTheStateOnceOnTheMainLoop,
                            ADecidedStateIsReadAtOnceAndNotAskedAgain,
                            APromptsDecisionArrivesThroughAnAuthorizationCallback,
                            AFixRequestIsAnsweredOnceOnTheMainLoop, ServicesEnabledIsAskedAfreshOnEveryCall);

}  // namespace orvane::test_support
