#include "platform/fake/fake_location_manager.h"

void FakeLocationManager::sendAuthorizationChange() { delegate->locationManagerDidChangeAuthorization(); }

void FakeLocationManager::sendLocations(const std::vector<Location>& locations) {
  delegate->locationManagerDidUpdateLocations(locations);
}

void FakeLocationManager::sendFailure(const std::string& message) {
  delegate->locationManagerDidFailWithError(LocationError{message});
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
