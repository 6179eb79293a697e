// The contracts on macOS: the fakes, EventKit, CoreLocation and the Foundation run loop, on the
// Mac that runs them. A program cannot record a decision, answer a prompt or start and stop the
// location service there: those belong to the person at the Mac. So each traits type runs the
// tests that the Mac's present state allows and skips the others with the reason (README,
// "Building on macOS", says how to prepare a Mac for them).
#include <cstdlib>
#include <set>

#include "tests/contract/calendar_store_contract.h"
#include "tests/contract/fake_traits.h"
#include "tests/contract/geocoder_contract.h"
#include "tests/contract/implementation_name.h"
#include "tests/contract/location_manager_contract.h"
#include "tests/contract/run_loop_contract.h"

namespace orvane::test_support {

namespace {

constexpr const char* kNeedsAPerson =
    "needs decisions recorded or prompts answered by a program, which on a Mac only the person can do";

class EventKitCalendarStoreTraits {
 public:
  static constexpr const char* kName = "EventKit";
  static constexpr bool kAnswersDecidedRequestsAtOnce = true;

  static std::optional<std::string> reasonNotToRun(const std::string& test) {
    const int state = makeCalendarStore()->authorizationStatus();
    static const std::set<std::string> writing = {"EventsAreThoseThatLieInTheHalfOpenWindow",
                                                  "ASavedEventReadsBackAsGivenAndIsListed",
                                                  "AnEventThatEndsBeforeItStartsIsRefusedAndNotSaved"};
    if (writing.contains(test)) {
      if (state != CalendarAuthorization::fullAccess)
        return "needs full calendar access held by the terminal that runs the tests";
      return writesAllowed();
    }
    // The person answers Allow to the prompt while the test waits; the store was made before.
    if (test == "TheStoreServesWhatAGrantAllowsOnceToldOfIt") {
      if (state != CalendarAuthorization::notDetermined || !isSet("ORVANE_CONTRACT_EVENTKIT_ALLOW"))
        return "needs calendar access not yet decided (tccutil reset Calendar) and a person who answers "
               "Allow to the prompt: set ORVANE_CONTRACT_EVENTKIT_ALLOW=1";
      return writesAllowed();
    }
    // The person leaves the prompt unanswered while the test waits.
    if (test == "ADismissedPromptDecidesNothing") {
      if (state != CalendarAuthorization::notDetermined)
        return "needs calendar access not yet decided (tccutil reset Calendar)";
      return std::nullopt;
    }
    return kNeedsAPerson;
  }

  static bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::string(value) == "1";
  }
  static std::optional<std::string> writesAllowed() {
    if (isSet("ORVANE_CONTRACT_EVENTKIT_WRITES")) return std::nullopt;
    return "saves events dated 2031 in the default calendar and leaves them there: set "
           "ORVANE_CONTRACT_EVENTKIT_WRITES=1 to allow it";
  }

  std::unique_ptr<CalendarStore> makeStore() {
    auto store = makeCalendarStore();
    store_ = store.get();
    return store;
  }
  std::string defaultCalendarTitle() const {
    const std::optional<Calendar> calendar = calendar_contract::defaultCalendar(*store_);
    return calendar ? calendar->title : std::string();
  }
  // The Mac holds the decision already (reasonNotToRun let the test run only then).
  void recordDecision(int rawState) { EXPECT_EQ(store_->authorizationStatus(), rawState); }
  void answerPrompts(PromptAnswer) {}
  int promptsShown() const { return 0; }

 private:
  CalendarStore* store_ = nullptr;
};

class CoreLocationManagerTraits {
 public:
  static constexpr const char* kName = "CoreLocation";
  static constexpr bool kAnnouncesStateToANewDelegate = true;

  // Every location test scripts decisions, prompts or the service itself.
  static std::optional<std::string> reasonNotToRun(const std::string&) {
    return std::string(kNeedsAPerson) + ", or the location service turned on and off";
  }

  std::unique_ptr<LocationManager> makeManager() { return makeLocationManager(); }
  void recordDecision(int) {}
  void answerPrompts(PromptAnswer) {}
  int promptsShown() const { return 0; }
  void serviceWithFix() {}
  void serviceRefusing() {}
  void noService() {}
  Location fix() const { return {}; }
};

// CLGeocoder asks Apple's service, which a test can neither script nor make fail; only the
// abandonment of a lookup needs neither.
class CoreLocationGeocoderTraits {
 public:
  static constexpr const char* kName = "CoreLocation";

  static std::optional<std::string> reasonNotToRun(const std::string& test) {
    if (test == "ADestroyedGeocoderNeverCompletes") return std::nullopt;
    return "needs a geocoding service that the test scripts; CLGeocoder asks Apple's";
  }

  std::unique_ptr<Geocoder> makeGeocoder() { return orvane::makeGeocoder(); }
  Location knownPlace() const { return knownPlaceForGeocoding(); }
  Placemark knownPlacemark() const { return knownPlacemarkForGeocoding(); }
  void serviceFailing() {}
};

// The main thread's NSRunLoop and the main dispatch queue (platform/darwin/run_loop_foundation.mm).
struct FoundationRunLoopTraits {
  static constexpr const char* kName = "Foundation";
};

using CalendarStores = ::testing::Types<FakeCalendarStoreTraits, EventKitCalendarStoreTraits>;
using LocationManagers = ::testing::Types<FakeLocationManagerTraits, CoreLocationManagerTraits>;
using Geocoders = ::testing::Types<FakeGeocoderTraits, CoreLocationGeocoderTraits>;

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Darwin, CalendarStoreContract, CalendarStores, ImplementationName);
INSTANTIATE_TYPED_TEST_SUITE_P(Darwin, LocationManagerContract, LocationManagers, ImplementationName);
INSTANTIATE_TYPED_TEST_SUITE_P(Darwin, GeocoderContract, Geocoders, ImplementationName);
INSTANTIATE_TYPED_TEST_SUITE_P(Darwin, RunLoopContract, ::testing::Types<FoundationRunLoopTraits>, ImplementationName);

}  // namespace orvane::test_support
