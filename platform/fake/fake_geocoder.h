#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/geocoder.h"

namespace orvane::fake {

/// What every fake geocoder made by one FakeGeocoding answers, through the main queue.
struct FakeGeocoding {
  struct Answer {
    std::optional<std::vector<Placemark>> placemarks;
    std::optional<GeocodingError> error;
  };
  std::optional<Answer> answer;   // none: the completion never runs
  std::vector<Location> lookups;  // observation: the locations asked about

  /// A factory of geocoders that answer as this object says when they are asked.
  std::function<std::unique_ptr<Geocoder>()> factory();
};

}  // namespace orvane::fake
