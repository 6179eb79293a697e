// Tests of the Locator's permission logic, fixes, place names and payloads over fakes.
#include "location-helper/locator.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_geocoder.h"
#include "platform/fake/fake_location_manager.h"
#include "platform/run_loop.h"

namespace orvane::location_helper {
namespace {

using namespace fake;
using common::Payload;

using std::chrono::milliseconds;
namespace auth = LocationAuthorization;

// Two distinct fixes. kParis carries many decimal places, so payloads show whether coordinates
// pass through unchanged.
const Location kParis{48.856614000000007, 2.3522219000000001, 65.5};
const Location kLyon{45.764043, 4.835659, 1000};

// The expected payload of a fix. The default name is the one kept when geocoding finds nothing.
Payload located(const Location& l, const std::string& name = "Current location") {
  return {{"ok", true},
          {"latitude", l.latitude},
          {"longitude", l.longitude},
          {"accuracy", l.horizontalAccuracy},
          {"name", name}};
}
// The expected payload of a refusal. Its reason is "denied" or "services-off", and its label is
// the authorization state at payload time.
Payload refused(const char* reason, const char* label) {
  return {{"ok", false}, {"reason", reason}, {"status", label}};
}
// An empty error stands for a wait that ended with nothing, giving reason "timeout" and error
// "no-location". Any other text is a reported failure, carried through word for word.
Payload noLocation(const char* label, const std::string& error = "") {
  return {{"ok", false},
          {"reason", error.empty() ? "timeout" : "error"},
          {"status", label},
          {"error", error.empty() ? "no-location" : error}};
}

// A locator over a fake manager, with a geocoder that finds nothing unless told otherwise.
struct Fixture {
  FakeLocationManager* manager;
  // The default answer is an empty placemark list, so located payloads keep "Current location"
  // unless a test sets another answer.
  FakeGeocoding geocoding{FakeGeocoding::Answer{std::vector<Placemark>{}, std::nullopt}, {}};
  std::unique_ptr<Locator> locator;

  // Status and services are set on the fake before the Locator exists, so the constructor and the
  // first call already see them.
  explicit Fixture(int status, bool services = true, milliseconds geocodeLimit = kGeocodeLimit) {
    auto fake = std::make_unique<FakeLocationManager>();
    manager = fake.get();
    manager->status = status;
    manager->servicesEnabled = services;
    locator = std::make_unique<Locator>(std::move(fake), geocoding.factory(), geocodeLimit);
  }
};

TEST(Locator, BecomesTheDelegateAndAsksForAKilometre) {
  Fixture f(auth::notDetermined);
  // Construction alone must register the delegate and set 1000 m, without asking for permission or
  // a location.
  EXPECT_EQ(f.manager->delegate, f.locator.get());
  EXPECT_EQ(f.manager->desiredAccuracy, 1000);
  EXPECT_EQ(f.manager->authorizationRequests + f.manager->locationRequests, 0);
}

TEST(Locator, StatusPayloadLabelsEveryRawState) {
  // Each label is checked with services both on and off. 4, -1 and 99 lie outside the known states
  // and must all read "unknown".
  const std::pair<int, const char*> labels[] = {{auth::notDetermined, "notDetermined"},
                                                {auth::restricted, "restricted"},
                                                {auth::denied, "denied"},
                                                {auth::authorized, "authorized"},
                                                {4, "unknown"},
                                                {-1, "unknown"},
                                                {99, "unknown"}};
  for (const auto& [raw, label] : labels) {
    // statusPayload only reads: no combination may start a request of any kind.
    for (const bool services : {true, false}) {
      SCOPED_TRACE(testing::Message() << raw << " services " << services);
      Fixture f(raw, services);
      EXPECT_EQ(f.locator->statusPayload(), (Payload{{"ok", true}, {"status", label}, {"servicesEnabled", services}}));
      EXPECT_EQ(f.manager->authorizationRequests + f.manager->locationRequests, 0);
    }
  }
}

TEST(Locator, StartRequestActsOnTheStateItFinds) {
  struct Case {
    int status;
    bool services;
    int authorizationRequests, locationRequests;
    bool finished;
  };
  // Services off ends the request before the status is consulted, even when authorized. The raw
  // states 4 and -1 behave like notDetermined and ask for permission once.
  const Case cases[] = {
      {auth::notDetermined, true, 1, 0, false},
      {auth::restricted, true, 0, 0, true},
      {auth::denied, true, 0, 0, true},
      {auth::authorized, true, 0, 1, false},
      {4, true, 1, 0, false},
      {-1, true, 1, 0, false},
      {auth::notDetermined, false, 0, 0, true},
      {auth::authorized, false, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " services " << c.services);
    Fixture f(c.status, c.services);
    f.locator->startRequest();
    EXPECT_EQ(f.manager->authorizationRequests, c.authorizationRequests);
    EXPECT_EQ(f.manager->locationRequests, c.locationRequests);
    EXPECT_EQ(f.locator->finished(), c.finished);
  }
}

// The reason of a refusal is decided when the payload is built, with the switch as it is then.
TEST(Locator, RefusalReasonFollowsTheSwitchAtPayloadTime) {
  struct Case {
    int status;
    bool servicesAtStart, servicesAtEnd;
    Payload expected;
  };
  // In the last case services are off at start, so the request ends at once. They are on again by
  // payload time, so the reason is "denied" even though permission was never refused.
  const Case cases[] = {
      {auth::restricted, true, true, refused("denied", "restricted")},
      {auth::denied, true, true, refused("denied", "denied")},
      {auth::denied, true, false, refused("services-off", "denied")},
      {auth::authorized, false, false, refused("services-off", "authorized")},
      {auth::notDetermined, false, true, refused("denied", "notDetermined")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.dump());
    Fixture f(c.status, c.servicesAtStart);
    f.locator->startRequest();
    // The switch flips between start and payload to show that resultPayload reads it again rather
    // than remembering it.
    f.manager->servicesEnabled = c.servicesAtEnd;
    EXPECT_EQ(f.locator->resultPayload(), c.expected);
  }
}

// One step that the platform takes during a request.
struct Step {
  // The kind chooses which of the other fields a step uses: status for a permission change,
  // locations for a fix, message for a failure.
  enum Kind { kAuthorization, kLocations, kFailure } kind;
  int status = 0;
  std::vector<Location> locations;
  std::string message;
};
Step authorization(int status) { return {Step::kAuthorization, status, {}, {}}; }
Step fix(std::vector<Location> locations) { return {Step::kLocations, 0, std::move(locations), {}}; }
Step failure(std::string message) { return {Step::kFailure, 0, {}, std::move(message)}; }

TEST(Locator, CallbacksInEveryOrderGiveTheDocumentedOutcome) {
  struct Case {
    const char* name;
    int startStatus;
    std::vector<Step> steps;
    bool finished;
    int locationRequests;
    Payload expected;
  };
  // Cases to note: a failure while notDetermined is dropped and the request keeps waiting. An
  // authorized status reported again asks for a second location, giving 2 requests. A location
  // beats a failure in either order. Status 4 ignores permission changes but accepts a failure.
  // Going back to notDetermined after allowing leaves the request unfinished.
  const Case cases[] = {
      {"prompt allows, then a fix",
       auth::notDetermined,
       {authorization(auth::notDetermined), authorization(auth::authorized), fix({kParis})},
       true,
       1,
       located(kParis)},
      {"prompt refuses", auth::notDetermined, {authorization(auth::denied)}, true, 0, refused("denied", "denied")},
      {"restricted while asking",
       auth::notDetermined,
       {authorization(auth::restricted)},
       true,
       0,
       refused("denied", "restricted")},
      {"failure while undetermined is ignored",
       auth::notDetermined,
       {failure("early")},
       false,
       0,
       noLocation("notDetermined")},
      {"ignored failure, then allowed and a fix",
       auth::notDetermined,
       {failure("early"), authorization(auth::authorized), fix({kParis})},
       true,
       1,
       located(kParis)},
      {"failure once authorized",
       auth::authorized,
       {failure("The operation couldn’t be completed.")},
       true,
       1,
       noLocation("authorized", "The operation couldn’t be completed.")},
      {"the last failure counts",
       auth::authorized,
       {failure("first"), failure("second")},
       true,
       1,
       noLocation("authorized", "second")},
      {"authorized again asks again",
       auth::authorized,
       {authorization(auth::authorized), fix({kParis})},
       true,
       2,
       located(kParis)},
      {"empty list ends without a location", auth::authorized, {fix({})}, true, 1, noLocation("authorized")},
      {"several locations: the last", auth::authorized, {fix({kParis, kLyon})}, true, 1, located(kLyon)},
      {"a later empty list clears the location",
       auth::authorized,
       {fix({kParis}), fix({})},
       true,
       1,
       noLocation("authorized")},
      {"a refusal outweighs a location",
       auth::authorized,
       {fix({kParis}), authorization(auth::denied)},
       true,
       1,
       refused("denied", "denied")},
      {"a location outweighs a failure", auth::authorized, {failure("lost"), fix({kLyon})}, true, 1, located(kLyon)},
      {"a failure after the fix still loses",
       auth::authorized,
       {fix({kLyon}), failure("lost")},
       true,
       1,
       located(kLyon)},
      {"status 4 waits", 4, {authorization(4)}, false, 0, noLocation("unknown")},
      {"status 4 takes a failure", 4, {failure("odd")}, true, 0, noLocation("unknown", "odd")},
      {"revoked after asking",
       auth::notDetermined,
       {authorization(auth::authorized), authorization(auth::notDetermined)},
       false,
       1,
       noLocation("notDetermined")},
  };
  // Steps are delivered synchronously right after startRequest, with no loop involved. Every
  // outcome therefore depends only on the order of the callbacks.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.startStatus);
    f.locator->startRequest();
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::kAuthorization:
          // The fake's status is set before the change is sent, because the Locator reads the
          // status back from the manager inside its callback.
          f.manager->status = step.status;
          f.manager->sendAuthorizationChange();
          break;
        case Step::kLocations: f.manager->sendLocations(step.locations); break;
        case Step::kFailure: f.manager->sendFailure(step.message); break;
      }
    }
    EXPECT_EQ(f.locator->finished(), c.finished);
    EXPECT_EQ(f.manager->locationRequests, c.locationRequests);
    // Unfinished cases still build a payload. With nothing stored, they report a timeout under the
    // current label.
    EXPECT_EQ(f.locator->resultPayload(), c.expected);
  }
}

// A finished request with a stored location and a stored failure is followed by a fresh start.
TEST(Locator, StartRequestClearsTheLastOutcome) {
  Fixture f(auth::authorized);
  f.locator->startRequest();
  f.manager->sendLocations({kParis});
  f.manager->sendFailure("lost");
  // The second startRequest must discard both stored outcomes and reopen the request.
  f.locator->startRequest();
  EXPECT_FALSE(f.locator->finished());
  // Nothing has arrived since the reset, so this is the no-location payload, and no reverse lookup
  // is made.
  EXPECT_EQ(f.locator->resultPayload(), noLocation("authorized"));
}

TEST(PlaceName, NamingRules) {
  using S = std::optional<std::string>;
  struct Case {
    S locality, subAdministrativeArea, administrativeArea, name;
    S expected;
  };
  // The fields are locality, sub-administrative area, administrative area, name, then the expected
  // result. Locality hides the sub-administrative area. The name is used only when no area is
  // known. All fields empty gives no name.
  const Case cases[] = {
      {"Lyon", "Rhône", "Auvergne-Rhône-Alpes", "Place Bellecour", "Lyon, Auvergne-Rhône-Alpes"},
      {"Berlin", {}, "Berlin", {}, "Berlin"},
      {"Zu\u0308rich", {}, "Z\u00fcrich", {}, "Zu\u0308rich"},  // canonically equal
      {"Paris", {}, "PARIS", {}, "Paris, PARIS"},               // letter case counts
      {{}, "Rhône", {}, "x", "Rhône"},
      {{}, "Rhône", "Auvergne-Rhône-Alpes", {}, "Rhône, Auvergne-Rhône-Alpes"},
      {"Lyon", "Rhône", {}, {}, "Lyon"},
      {{}, {}, "Bavaria", "x", "Bavaria"},
      {{}, {}, {}, "Mont Blanc", "Mont Blanc"},
      {{}, {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.value_or("(none)"));
    // The braces fill the placemark in that same field order.
    EXPECT_EQ(placeName({c.locality, c.subAdministrativeArea, c.administrativeArea, c.name}), c.expected);
  }
}

// The fake records each lookup. Exactly one must be made, and it must use the reported location.
TEST(Locator, LocatedPayloadTakesTheFirstPlacemarksName) {
  using Answer = FakeGeocoding::Answer;
  const Placemark lyon{"Lyon", {}, "Auvergne-Rhône-Alpes", {}};
  const Placemark other{"Villeurbanne", {}, {}, {}};
  struct Case {
    const char* name;
    std::optional<Answer> answer;
    std::string expected;
  };
  // A placemark with every field empty yields no name, so the default stays. An error with no
  // placemarks keeps the default too.
  const Case cases[] = {
      {"first placemark", Answer{std::vector<Placemark>{lyon, other}, std::nullopt}, "Lyon, Auvergne-Rhône-Alpes"},
      {"no placemarks", Answer{std::vector<Placemark>{}, std::nullopt}, "Current location"},
      {"error", Answer{std::nullopt, GeocodingError{"offline"}}, "Current location"},
      {"placemarks beside an error", Answer{std::vector<Placemark>{other}, GeocodingError{"?"}}, "Villeurbanne"},
      {"nothing usable", Answer{std::vector<Placemark>{Placemark{}}, std::nullopt}, "Current location"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(auth::authorized);
    // Set before the request, so the single lookup made inside resultPayload receives this answer.
    f.geocoding.answer = c.answer;
    f.locator->startRequest();
    f.manager->sendLocations({kLyon});
    EXPECT_EQ(f.locator->resultPayload(), located(kLyon, c.expected));
    ASSERT_EQ(f.geocoding.lookups.size(), 1u);
    EXPECT_EQ(f.geocoding.lookups[0].latitude, kLyon.latitude);
  }
}

// With a 300 ms limit, the lookup wait must last at least the limit and end well before two
// seconds more have passed.
TEST(Locator, SilentGeocoderCostsTheLimitAndNoMore) {
  const milliseconds limit{300};
  Fixture f(auth::authorized, true, limit);
  // With no answer set, the lookup never completes, so only the limit can end the wait.
  f.geocoding.answer.reset();
  f.locator->startRequest();
  f.manager->sendLocations({kParis});
  const auto started = DeadlineClock::now();
  EXPECT_EQ(f.locator->resultPayload(), located(kParis));
  const auto took = DeadlineClock::now() - started;
  EXPECT_GE(took, limit);
  EXPECT_LT(took, limit + milliseconds(2000));  // ends by the limit, not by some later event
}

// A failure leaves no location, so resultPayload must not start a reverse lookup.
TEST(Locator, NoGeocodingWithoutALocation) {
  Fixture f(auth::authorized);
  f.locator->startRequest();
  f.manager->sendFailure("lost");
  f.locator->resultPayload();
  EXPECT_TRUE(f.geocoding.lookups.empty());
}

}  // namespace
}  // namespace orvane::location_helper
