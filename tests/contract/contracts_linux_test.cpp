// The store and location manager contracts on Linux: the fakes, the iCalendar store and the
// GeoClue2 location manager.
#include "tests/contract/calendar_store_contract.h"
#include "tests/contract/fake_traits.h"
#include "tests/contract/implementation_name.h"
#include "tests/contract/linux_traits.h"
#include "tests/contract/location_manager_contract.h"

namespace orvane::testing {

namespace {

using CalendarStores = ::testing::Types<FakeCalendarStoreTraits, IcalCalendarStoreTraits>;
using LocationManagers = ::testing::Types<FakeLocationManagerTraits, GeoClueLocationManagerTraits>;

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Linux, CalendarStoreContract, CalendarStores, ImplementationName);
INSTANTIATE_TYPED_TEST_SUITE_P(Linux, LocationManagerContract, LocationManagers, ImplementationName);

}  // namespace orvane::testing
