#pragma once

// The promises of Geocoder, checked against every implementation. Each implementation has a
// traits type that builds geocoders and plays the geocoding service:
//
//   struct SomeGeocoderTraits {
//     static constexpr const char* kName = "Some";
//     SomeGeocoderTraits();                       // a service that names knownPlace()
//     std::unique_ptr<Geocoder> makeGeocoder();
//     Location knownPlace() const;
//     Placemark knownPlacemark() const;           // what the service calls it
//     void serviceFailing();                      // the service answers every lookup with an error
//   };
//
// The traits object must outlive its geocoders. A platform runs the suite with
//   INSTANTIATE_TYPED_TEST_SUITE_P(Platform, GeocoderContract, testing::Types<...>).

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/geocoder.h"
#include "platform/run_loop.h"
#include "tests/contract/runnable.h"

namespace orvane::test_support {

namespace geocoder_contract {

using namespace std::chrono_literals;

// Every completion a lookup made: what it delivered, and whether it came off the main thread or
// inside the call that started the lookup.
struct Lookup {
  int completions = 0;
  std::optional<std::vector<Placemark>> placemarks;
  std::optional<GeocodingError> error;
  bool offTheMainThread = false;
  bool duringTheCall = false;
};

// Starts a lookup whose completion writes into `lookup`, which must outlive the geocoder.
inline void start(Geocoder& geocoder, const Location& location, Lookup& lookup) {
  const auto inside = std::make_shared<bool>(true);
  const auto mainThread = std::this_thread::get_id();
  geocoder.reverseGeocodeLocation(location, [&lookup, inside, mainThread](auto placemarks, auto error) {
    ++lookup.completions;
    lookup.placemarks = std::move(placemarks);
    lookup.error = std::move(error);
    lookup.offTheMainThread = lookup.offTheMainThread || std::this_thread::get_id() != mainThread;
    lookup.duringTheCall = lookup.duringTheCall || *inside;
  });
  *inside = false;
}

// Runs the loop until the lookup has completed or 10 s have passed, then a little longer, so
// that a second completion would show.
inline void runUntilCompleted(const Lookup& lookup) {
  const auto deadline = DeadlineClock::now() + 10s;
  while (lookup.completions == 0 && DeadlineClock::now() < deadline) runLoopRunUntil(DeadlineClock::now() + 50ms);
  runLoopRunUntil(DeadlineClock::now() + 200ms);
}

inline void expectSamePlacemark(const Placemark& found, const Placemark& expected) {
  EXPECT_EQ(found.locality, expected.locality);
  EXPECT_EQ(found.subAdministrativeArea, expected.subAdministrativeArea);
  EXPECT_EQ(found.administrativeArea, expected.administrativeArea);
  EXPECT_EQ(found.name, expected.name);
}

}  // namespace geocoder_contract

template <typename Traits>
class GeocoderContract : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto reason = reasonNotToRun<Traits>()) GTEST_SKIP() << *reason;
  }
};

TYPED_TEST_SUITE_P(GeocoderContract);

TYPED_TEST_P(GeocoderContract, AKnownPlaceIsNamedOnceOnTheMainThreadDuringARun) {
  using namespace geocoder_contract;
  TypeParam traits;
  const std::unique_ptr<Geocoder> geocoder = traits.makeGeocoder();
  Lookup lookup;
  start(*geocoder, traits.knownPlace(), lookup);
  EXPECT_EQ(lookup.completions, 0);
  runUntilCompleted(lookup);
  EXPECT_EQ(lookup.completions, 1);
  EXPECT_FALSE(lookup.offTheMainThread);
  EXPECT_FALSE(lookup.duringTheCall);
  EXPECT_FALSE(lookup.error.has_value());
  ASSERT_TRUE(lookup.placemarks.has_value());
  ASSERT_FALSE(lookup.placemarks->empty());
  expectSamePlacemark(lookup.placemarks->front(), traits.knownPlacemark());
}

TYPED_TEST_P(GeocoderContract, AFailingServiceGivesAnErrorAndNoPlacemarks) {
  using namespace geocoder_contract;
  TypeParam traits;
  traits.serviceFailing();
  const std::unique_ptr<Geocoder> geocoder = traits.makeGeocoder();
  Lookup lookup;
  start(*geocoder, traits.knownPlace(), lookup);
  runUntilCompleted(lookup);
  EXPECT_EQ(lookup.completions, 1);
  EXPECT_FALSE(lookup.offTheMainThread);
  EXPECT_FALSE(lookup.duringTheCall);
  EXPECT_FALSE(lookup.placemarks.has_value());
  ASSERT_TRUE(lookup.error.has_value());
  EXPECT_FALSE(lookup.error->message.empty());
}

TYPED_TEST_P(GeocoderContract, ADestroyedGeocoderNeverCompletes) {
  using namespace geocoder_contract;
  TypeParam traits;
  Lookup lookup;
  {
    const std::unique_ptr<Geocoder> geocoder = traits.makeGeocoder();
    start(*geocoder, traits.knownPlace(), lookup);
  }
  runLoopRunUntil(DeadlineClock::now() + 500ms);
  EXPECT_EQ(lookup.completions, 0);
}

REGISTER_TYPED_TEST_SUITE_P(GeocoderContract, AKnownPlaceIsNamedOnceOnTheMainThreadDuringARun,
                            AFailingServiceGivesAnErrorAndNoPlacemarks, ADestroyedGeocoderNeverCompletes);

}  // namespace orvane::test_support
