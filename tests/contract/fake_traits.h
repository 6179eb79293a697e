/*
 * Scripts the fakes under the contract suites the way a platform would answer. Each traits type
 * holds one fake and sets its fields or hooks to stand in for the user, the recorded decisions and
 * the service. The calendar traits reach their store through a pointer taken in makeStore. The
 * location traits own their manager until makeManager hands it over, and install hooks that answer
 * each request through a zero-delay sendLater, so answers come later, never inside the request
 * call.
 */
#pragma once

// The fakes under the contract suites, scripted as a platform would answer, so that the logic's
// tests stand on a fake that keeps the interfaces' promises.

#include <chrono>
#include <memory>
#include <string>

#include "platform/fake/fake_calendar_store.h"
#include "platform/fake/fake_geocoder.h"
#include "platform/fake/fake_location_manager.h"
#include "tests/contract/prompt_answer.h"

namespace orvane::test_support {

using fake::FakeCalendarStore;
using fake::FakeGeocoding;
using fake::FakeLocationManager;

class FakeCalendarStoreTraits {
 public:
  static constexpr const char* kName = "Fake";
  static constexpr bool kAnswersDecidedRequestsAtOnce = true;

  // Must run before recordDecision, answerPrompts or promptsShown, which all write through fake_,
  // null until now. The caller owns the store; fake_ is only a view of it.
  std::unique_ptr<CalendarStore> makeStore() {
    auto store = std::make_unique<FakeCalendarStore>();
    store->defaultCalendar = Calendar{"contract", defaultCalendarTitle()};
    fake_ = store.get();
    return store;
  }
  std::string defaultCalendarTitle() const { return "Contract"; }
  void recordDecision(int rawState) { fake_->status = rawState; }
  // A dismissal sets neither field, so the reply grants nothing and names no state after.
  void answerPrompts(PromptAnswer answer) {
    FakeCalendarStore::Answer reply;
    reply.granted = answer == PromptAnswer::allow;
    if (answer == PromptAnswer::allow) reply.statusAfter = CalendarAuthorization::fullAccess;
    if (answer == PromptAnswer::refuse) reply.statusAfter = CalendarAuthorization::denied;
    fake_->answer = reply;
  }
  int promptsShown() const { return fake_->promptsShown; }

 private:
  FakeCalendarStore* fake_ = nullptr;
};

class FakeLocationManagerTraits {
 public:
  static constexpr const char* kName = "Fake";
  static constexpr bool kAnnouncesStateToANewDelegate = true;

  // The hooks capture this, so the traits object must outlive every request made on its manager.
  FakeLocationManagerTraits() {
    fake_->servicesEnabled = false;
    fake_->onRequestAuthorization = [this](FakeLocationManager& manager) {
      // Only an undecided state prompts; a decided one is neither counted nor answered.
      if (manager.status != LocationAuthorization::notDetermined) return;
      ++prompts_;
      // A dismissed prompt counts as shown but sends no callback, so the state stays
      // notDetermined.
      if (answer_ == PromptAnswer::dismiss) return;
      const int decided =
          answer_ == PromptAnswer::allow ? LocationAuthorization::authorized : LocationAuthorization::denied;
      // A zero delay still defers the change until the loop runs, so the authorization callback
      // never arrives inside requestWhenInUseAuthorization.
      manager.sendLater(std::chrono::milliseconds(0), [decided](FakeLocationManager& m) {
        m.status = decided;
        m.sendAuthorizationChange();
      });
    };
    fake_->onRequestLocation = [this](FakeLocationManager& manager) {
      if (service_ == Service::withFix) {
        manager.sendLater(std::chrono::milliseconds(0),
                          [fix = fix()](FakeLocationManager& m) { m.sendLocations({fix}); });
      } else {
        manager.sendLater(
            std::chrono::milliseconds(0), [refusing = service_ == Service::refusing](FakeLocationManager& m) {
              m.sendFailure(refusing ? "Location access is off for this application." : "No location service.");
            });
      }
    };
  }

  // Hands over ownership once; a second call returns an empty pointer.
  std::unique_ptr<LocationManager> makeManager() { return std::move(owned_); }
  void recordDecision(int rawState) { fake_->status = rawState; }
  void answerPrompts(PromptAnswer answer) { answer_ = answer; }
  int promptsShown() const { return prompts_; }
  void serviceWithFix() { setService(Service::withFix); }
  void serviceRefusing() { setService(Service::refusing); }
  void noService() { setService(Service::none); }
  Location fix() const { return {45.764043, 4.835659, 850.25}; }

 private:
  enum class Service { none, withFix, refusing };

  // Only Service::none turns the system switch off; a refusing service is on but fails every
  // request.
  void setService(Service service) {
    service_ = service;
    fake_->servicesEnabled = service != Service::none;
  }

  std::unique_ptr<FakeLocationManager> owned_ = std::make_unique<FakeLocationManager>();
  FakeLocationManager* fake_ = owned_.get();
  // Until a test says otherwise, prompts are dismissed and there is no service.
  PromptAnswer answer_ = PromptAnswer::dismiss;
  Service service_ = Service::none;
  int prompts_ = 0;
};

// The place the geocoder fakes and doubles know, and what they call it.
inline Location knownPlaceForGeocoding() { return {45.757814, 4.832011, 10}; }
inline Placemark knownPlacemarkForGeocoding() { return {"Lyon", "Rhône", "Auvergne-Rhône-Alpes", "Bellecour"}; }

class FakeGeocoderTraits {
 public:
  static constexpr const char* kName = "Fake";

  FakeGeocoderTraits() {
    geocoding_.answer = FakeGeocoding::Answer{std::vector<Placemark>{knownPlacemark()}, std::nullopt};
  }
  // Each call makes a new geocoder from the factory of the FakeGeocoding that these traits hold,
  // which is why the traits object must outlive its geocoders.
  std::unique_ptr<Geocoder> makeGeocoder() { return geocoding_.factory()(); }
  Location knownPlace() const { return knownPlaceForGeocoding(); }
  Placemark knownPlacemark() const { return knownPlacemarkForGeocoding(); }
  void serviceFailing() { geocoding_.answer = FakeGeocoding::Answer{std::nullopt, GeocodingError{"No service."}}; }

 private:
  FakeGeocoding geocoding_;
};

}  // namespace orvane::test_support
