#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

/// The raw location permission states that the manager reports. The type stays an int: values
/// outside this list can occur and pass through unchanged.
namespace LocationAuthorization {
inline constexpr int notDetermined = 0;
inline constexpr int restricted = 1;
inline constexpr int denied = 2;
inline constexpr int authorized = 3;
}  // namespace LocationAuthorization

/// How long the program waits for a location request to come to an end. Its wait begins once its
/// first request call (requestWhenInUseAuthorization or requestLocation) has returned, so a back end
/// that itself waits on others (a desktop's agent, say) counts from that call and gives up a little
/// before this, and the failure it reports can say what was missing.
inline constexpr std::chrono::milliseconds kLocationRequestLimit{35000};

/// One location fix. Degrees for the coordinates, metres for the accuracy, as delivered.
struct Location {
  double latitude = 0;
  double longitude = 0;
  double horizontalAccuracy = 0;
};

/// A failure of the location service; `message` is its human-readable description.
struct LocationError {
  std::string message;
};

/// Receives the location manager's callbacks, always on the main thread while the run loop runs.
class LocationManagerDelegate {
 public:
  virtual ~LocationManagerDelegate() = default;
  /// The authorization state may have changed; the delegate reads it from the manager.
  virtual void locationManagerDidChangeAuthorization() = 0;
  /// One or more fixes, the newest last; the list may be empty.
  virtual void locationManagerDidUpdateLocations(const std::vector<Location>& locations) = 0;
  virtual void locationManagerDidFailWithError(const LocationError& error) = 0;
};

/// The platform's location service and the location permission record of this application.
/// Abstract so it can be replaced by a fake in tests.
class LocationManager {
 public:
  virtual ~LocationManager() = default;

  /// Callbacks go to `delegate` from now on. A newly set delegate also receives one
  /// authorization callback with the current state soon after, on the main thread.
  virtual void setDelegate(LocationManagerDelegate* delegate) = 0;

  /// The accuracy that the application needs, in metres; the service may do better or worse.
  virtual void setDesiredAccuracy(double metres) = 0;

  /// The raw permission state (see LocationAuthorization), at once and without a prompt; other
  /// values can occur.
  virtual int authorizationStatus() = 0;

  /// Whether location services are on for the whole system, asked afresh on every call.
  virtual bool locationServicesEnabled() = 0;

  /// Shows the permission prompt when the state is not determined; the decision arrives later
  /// through an authorization callback.
  virtual void requestWhenInUseAuthorization() = 0;

  /// Asks for one fix, answered later by one location callback or one failure callback.
  virtual void requestLocation() = 0;
};

/// The back end's manager. Creating it starts nothing.
std::unique_ptr<LocationManager> makeLocationManager();

}  // namespace orvane
