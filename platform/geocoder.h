#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/location_manager.h"

namespace orvane {

/// What a reverse lookup found about one place. Every field may be missing.
struct Placemark {
  std::optional<std::string> locality;               // city, town or village
  std::optional<std::string> subAdministrativeArea;  // county
  std::optional<std::string> administrativeArea;     // state or province
  std::optional<std::string> name;                   // the place's own name
};

struct GeocodingError {
  std::string message;
};

/// Runs once, on the main thread while the run loop runs: the placemarks found (possibly none),
/// or nothing and an error.
using GeocodeCompletion =
    std::function<void(std::optional<std::vector<Placemark>> placemarks, std::optional<GeocodingError> error)>;

/// The platform's reverse geocoder. One object serves one lookup; destroying it abandons a
/// lookup in flight, whose completion then never runs. Abstract so tests can fake it.
class Geocoder {
 public:
  virtual ~Geocoder() = default;
  virtual void reverseGeocodeLocation(const Location& location, GeocodeCompletion completion) = 0;
};

/// The back end's geocoder.
std::unique_ptr<Geocoder> makeGeocoder();

}  // namespace orvane
