// The contracts on Linux: the fakes, the iCalendar store, the GeoClue2 location manager, the
// Nominatim geocoder and GLib's main loop.
#include "tests/contract/calendar_store_contract.h"
#include "tests/contract/fake_traits.h"
#include "tests/contract/geocoder_contract.h"
#include "tests/contract/implementation_name.h"
#include "tests/contract/linux_traits.h"
#include "tests/contract/location_manager_contract.h"
#include "tests/contract/run_loop_contract.h"

namespace orvane::test_support {

namespace {

using CalendarStores = ::testing::Types<FakeCalendarStoreTraits, IcalCalendarStoreTraits>;
using LocationManagers = ::testing::Types<FakeLocationManagerTraits, GeoClueLocationManagerTraits>;
using Geocoders = ::testing::Types<FakeGeocoderTraits, NominatimGeocoderTraits>;

// GLib's default main context (platform/linux/run_loop_glib.cpp); the fakes run on it too.
struct GLibRunLoopTraits {
  static constexpr const char* kName = "GLib";
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Linux, CalendarStoreContract, CalendarStores, ImplementationName);
INSTANTIATE_TYPED_TEST_SUITE_P(Linux, LocationManagerContract, LocationManagers, ImplementationName);
INSTANTIATE_TYPED_TEST_SUITE_P(Linux, GeocoderContract, Geocoders, ImplementationName);
INSTANTIATE_TYPED_TEST_SUITE_P(Linux, RunLoopContract, ::testing::Types<GLibRunLoopTraits>, ImplementationName);

}  // namespace orvane::test_support
