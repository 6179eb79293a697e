#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/location_manager.h"

namespace orvane::fake {

/// A location manager that the test drives: it chooses the state, sees the requests, and sends
/// the callbacks itself, either directly or from the reactions that run on a request.
class FakeLocationManager final : public LocationManager {
 public:
  ~FakeLocationManager() override { *alive_ = false; }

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
  /// Runs `step` through the main loop, in the first run of the loop at or after `delay` from
  /// now, as a timer on that loop would; it keeps the loop busy until then. Dropped if the
  /// manager is gone by then.
  void sendLater(std::chrono::milliseconds delay, std::function<void(FakeLocationManager&)> step);

  /// As the platform's managers do, a new delegate hears the current state once, soon after.
  void setDelegate(LocationManagerDelegate* newDelegate) override;
  void setDesiredAccuracy(double metres) override { desiredAccuracy = metres; }
  int authorizationStatus() override { return status; }
  bool locationServicesEnabled() override;
  void requestWhenInUseAuthorization() override;
  void requestLocation() override;

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvane::fake
