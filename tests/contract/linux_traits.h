#pragma once

// The Linux back ends under the contract suites, in a private home: platform settings that name
// a default calendar and a scripted prompt program, the privacy records, and a private message
// bus in the place of the system bus, with the GeoClue2 mock of the end-to-end tests on it.

#include <memory>
#include <string>

#include <gio/gio.h>

#include "platform/calendar_store.h"
#include "platform/geocoder.h"
#include "platform/linux/support/glib_handles.h"
#include "platform/location_manager.h"
#include "tests/contract/prompt_answer.h"

namespace orvane::test_support {

class IcalCalendarStoreTraits {
 public:
  static constexpr const char* kName = "ICalendar";
  static constexpr bool kAnswersDecidedRequestsAtOnce = true;

  IcalCalendarStoreTraits();  // an empty calendar folder, no records, prompts dismissed
  std::unique_ptr<CalendarStore> makeStore();
  std::string defaultCalendarTitle() const;
  void recordDecision(int rawState);
  void answerPrompts(PromptAnswer answer);
  int promptsShown() const;
};

class GeoClueLocationManagerTraits {
 public:
  static constexpr const char* kName = "GeoClue";
  static constexpr bool kAnnouncesStateToANewDelegate = true;

  GeoClueLocationManagerTraits();  // no records, prompts dismissed, no GeoClue2 on the bus
  ~GeoClueLocationManagerTraits();
  GeoClueLocationManagerTraits(const GeoClueLocationManagerTraits&) = delete;
  GeoClueLocationManagerTraits& operator=(const GeoClueLocationManagerTraits&) = delete;

  std::unique_ptr<LocationManager> makeManager();
  void recordDecision(int rawState);
  void answerPrompts(PromptAnswer answer);
  int promptsShown() const;
  void serviceWithFix();
  void serviceRefusing();
  void noService();
  Location fix() const;

 private:
  void startService(const std::string& mode);
  linux_support::GObjectPtr<GSubprocess> service_;
};

// The Nominatim geocoder against a loopback server that answers as Nominatim does.
class NominatimGeocoderTraits {
 public:
  static constexpr const char* kName = "Nominatim";

  NominatimGeocoderTraits();  // the service names the known place
  std::unique_ptr<Geocoder> makeGeocoder();
  Location knownPlace() const;
  Placemark knownPlacemark() const;
  void serviceFailing();
};

}  // namespace orvane::test_support
