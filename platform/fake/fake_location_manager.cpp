// A location manager that the test drives, sending callbacks through the main loop.
#include "platform/fake/fake_location_manager.h"

#include "platform/run_loop.h"

namespace orvane::fake {

void FakeLocationManager::sendAuthorizationChange() { delegate->locationManagerDidChangeAuthorization(); }

void FakeLocationManager::sendLocations(const std::vector<Location>& locations) {
  delegate->locationManagerDidUpdateLocations(locations);
}

void FakeLocationManager::sendFailure(const std::string& message) {
  delegate->locationManagerDidFailWithError(LocationError{message});
}

namespace {

// Posts itself again until it is due: the step runs in the first run of the loop after that.
void runWhenDue(Deadline due, std::shared_ptr<bool> alive, std::function<void()> step) {
  postToMain([due, alive = std::move(alive), step = std::move(step)] {
    if (!*alive) return;
    if (DeadlineClock::now() >= due) {
      step();
    } else {
      runWhenDue(due, alive, step);
    }
  });
}

}  // namespace

void FakeLocationManager::sendLater(std::chrono::milliseconds delay, std::function<void(FakeLocationManager&)> step) {
  runWhenDue(DeadlineClock::now() + delay, alive_, [this, step = std::move(step)] { step(*this); });
}

void FakeLocationManager::setDelegate(LocationManagerDelegate* newDelegate) {
  delegate = newDelegate;
  if (newDelegate == nullptr) return;
  sendLater(std::chrono::milliseconds(0), [newDelegate](FakeLocationManager& manager) {
    if (manager.delegate == newDelegate) manager.sendAuthorizationChange();
  });
}

bool FakeLocationManager::locationServicesEnabled() {
  ++servicesQueries;
  return servicesEnabled;
}

void FakeLocationManager::requestWhenInUseAuthorization() {
  ++authorizationRequests;
  if (onRequestAuthorization) onRequestAuthorization(*this);
}

void FakeLocationManager::requestLocation() {
  ++locationRequests;
  if (onRequestLocation) onRequestLocation(*this);
}

}  // namespace orvane::fake
