#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/json_line.h"
#include "platform/geocoder.h"
#include "platform/location_manager.h"

namespace orvane::location_helper {

using GeocoderFactory = std::function<std::unique_ptr<Geocoder>()>;

/// Longest wait for a place name once a location is known.
inline constexpr std::chrono::milliseconds kGeocodeLimit{8000};
/// One kilometre: a coarse fix is all the weather views need.
inline constexpr double kDesiredAccuracyMetres = 1000;

/// The one delegate of the process's location manager: runs one location request, keeps what
/// the callbacks deliver, and turns it into payloads. Main thread only.
class Locator final : public LocationManagerDelegate {
 public:
  Locator(std::unique_ptr<LocationManager> manager, GeocoderFactory makeGeocoder,
          std::chrono::milliseconds geocodeLimit = kGeocodeLimit);

  /// {"ok":true,"status":label,"servicesEnabled":bool}; changes nothing.
  common::Payload statusPayload() const;
  /// Clears the outcome and starts a request, or ends it at once when it cannot go on.
  void startRequest();
  bool finished() const { return finished_; }
  /// Refused, located (with a place name looked up for up to the geocode limit) or no location.
  common::Payload resultPayload();

  void locationManagerDidChangeAuthorization() override;
  void locationManagerDidUpdateLocations(const std::vector<Location>& locations) override;
  void locationManagerDidFailWithError(const LocationError& error) override;

 private:
  std::string authorizationLabel() const;
  std::optional<std::string> reverseGeocode(const Location& location);

  std::unique_ptr<LocationManager> manager_;
  GeocoderFactory makeGeocoder_;
  std::chrono::milliseconds geocodeLimit_;
  std::optional<Location> location_;
  std::optional<LocationError> failError_;
  bool denied_ = false;
  bool finished_ = false;
};

/// The word that payloads carry for a raw authorization state.
std::string authorizationLabel(int status);

/// The place name of a placemark: "locality, region" (locality falling back to the
/// sub-administrative area), one of them alone when the other is missing or canonically equal,
/// else the placemark's name.
std::optional<std::string> placeName(const Placemark& placemark);

}  // namespace orvane::location_helper
