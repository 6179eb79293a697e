#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/location_manager.h"

/// A location manager that the test drives: it chooses the state, sees the requests, and sends
/// the callbacks itself, either directly or from the reactions that run on a request.
class FakeLocationManager final : public LocationManager {
 public:
  int status = LocationAuthorization::notDetermined;
  bool servicesEnabled = true;
  /// Run on each request, after it is counted; they may change the state or send callbacks.
  std::function<void(FakeLocationManager&)> onRequestAuthorization;
  std::function<void(FakeLocationManager&)> onRequestLocation;

  // Observations.
  LocationManagerDelegate* delegate = nullptr;
  double desiredAccuracy = -1;
  int authorizationRequests = 0;
  int locationRequests = 0;
  int servicesQueries = 0;

  void sendAuthorizationChange();
  void sendLocations(const std::vector<Location>& locations);
  void sendFailure(const std::string& message);

  void setDelegate(LocationManagerDelegate* newDelegate) override { delegate = newDelegate; }
  void setDesiredAccuracy(double metres) override { desiredAccuracy = metres; }
  int authorizationStatus() override { return status; }
  bool locationServicesEnabled() override;
  void requestWhenInUseAuthorization() override;
  void requestLocation() override;
};
