// The Locator: one location request through the location manager, the place name, the payloads.
#include "location-helper/locator.h"

#include "common/bounded_wait.h"
#include "common/text.h"
#include "platform/run_loop.h"

namespace orvane::location_helper {

using common::Payload;

namespace {

namespace auth = LocationAuthorization;

// Only restricted and denied count as a refusal. notDetermined and any unrecognised raw value
// still leave room for a permission request.
bool refuses(int status) { return status == auth::restricted || status == auth::denied; }

}  // namespace

// Any raw value outside the four known states, such as 4, -1 or 99, is labelled "unknown".
std::string authorizationLabel(int status) {
  switch (status) {
    case auth::notDetermined: return "notDetermined";
    case auth::restricted: return "restricted";
    case auth::denied: return "denied";
    case auth::authorized: return "authorized";
    default: return "unknown";
  }
}

std::optional<std::string> placeName(const Placemark& placemark) {
  // A reference to whichever optional is chosen: locality wins whenever it is present, even if the
  // sub-administrative area is also set.
  const auto& primary = placemark.locality ? placemark.locality : placemark.subAdministrativeArea;
  const auto& region = placemark.administrativeArea;
  if (primary && region) {
    // Canonical equality treats composed and decomposed forms alike, so "Zürich" written either
    // way gives one name. Letter case still counts, so "Paris" and "PARIS" give "Paris, PARIS".
    return common::canonicallyEqual(*primary, *region) ? *primary : *primary + ", " + *region;
  }
  if (primary) return primary;
  if (region) return region;
  // Reached only when no area is known at all. An absent name then gives no place name.
  return placemark.name;
}

Locator::Locator(std::unique_ptr<LocationManager> manager, GeocoderFactory makeGeocoder,
                 std::chrono::milliseconds geocodeLimit)
    : manager_(std::move(manager)), makeGeocoder_(std::move(makeGeocoder)), geocodeLimit_(geocodeLimit) {
  // Registering and setting the accuracy start nothing. No permission or location is asked for
  // until startRequest.
  manager_->setDelegate(this);
  manager_->setDesiredAccuracy(kDesiredAccuracyMetres);
}

std::string Locator::authorizationLabel() const {
  return location_helper::authorizationLabel(manager_->authorizationStatus());
}

Payload Locator::statusPayload() const {
  return {{"ok", true}, {"status", authorizationLabel()}, {"servicesEnabled", manager_->locationServicesEnabled()}};
}

void Locator::startRequest() {
  // Every outcome field is reset first, so a second request never reports the first one's
  // location, failure or refusal.
  finished_ = false;
  location_.reset();
  failError_.reset();
  denied_ = false;
  // Services off ends the request as a refusal before the permission state is even read.
  // resultPayload later chooses "services-off" or "denied" by reading the switch again.
  if (!manager_->locationServicesEnabled()) {
    denied_ = finished_ = true;
    return;
  }
  const int status = manager_->authorizationStatus();
  if (refuses(status)) {
    denied_ = finished_ = true;
  } else if (status == auth::authorized) {
    manager_->requestLocation();
  } else {
    // notDetermined and unrecognised states ask for permission. The fix itself is requested from
    // locationManagerDidChangeAuthorization once the status becomes authorized.
    manager_->requestWhenInUseAuthorization();
  }
}

void Locator::locationManagerDidChangeAuthorization() {
  const int status = manager_->authorizationStatus();
  // A refusal that comes after a fix still sets denied_. Because resultPayload checks denied_
  // first, the refusal then outweighs the stored location. Unrecognised states fall through both
  // branches and change nothing.
  if (refuses(status)) {
    denied_ = finished_ = true;
  } else if (status == auth::authorized) {
    // Also when a fix is already on its way: the first answer ends the wait.
    manager_->requestLocation();
  }
}

void Locator::locationManagerDidUpdateLocations(const std::vector<Location>& locations) {
  // An empty list clears any earlier location but still finishes, which ends as a "timeout"
  // payload. Of several locations, the last is kept.
  location_ = locations.empty() ? std::nullopt : std::optional<Location>(locations.back());
  finished_ = true;
}

void Locator::locationManagerDidFailWithError(const LocationError& error) {
  // Before the user has decided, failures are the platform's business; keep waiting.
  if (manager_->authorizationStatus() == auth::notDetermined) return;
  // A later failure overwrites an earlier one. A stored location still wins, since resultPayload
  // checks location_ before failError_.
  failError_ = error;
  finished_ = true;
}

Payload Locator::resultPayload() {
  // The order of the checks sets precedence: refusal, then location, then a reported failure, then
  // timeout.
  if (denied_) {
    return {{"ok", false},
            {"reason", manager_->locationServicesEnabled() ? "denied" : "services-off"},
            {"status", authorizationLabel()}};
  }
  if (location_) {
    // Copied: a late callback during the place-name wait may replace location_.
    const Location location = *location_;
    Payload payload = {{"ok", true},
                       {"latitude", location.latitude},
                       {"longitude", location.longitude},
                       {"accuracy", location.horizontalAccuracy},
                       {"name", "Current location"}};
    // The lookup runs the loop, so more callbacks can arrive meanwhile. "Current location" stays
    // when no name is found within the limit.
    if (auto name = reverseGeocode(location)) payload["name"] = std::move(*name);
    return payload;
  }
  return {{"ok", false},
          {"reason", failError_ ? "error" : "timeout"},
          {"status", authorizationLabel()},
          {"error", failError_ ? failError_->message : "no-location"}};
}

std::optional<std::string> Locator::reverseGeocode(const Location& location) {
  // Shared with the completion, which may outlive this call if the geocoder delivers late.
  struct Lookup {
    bool done = false;
    std::optional<std::string> name;
  };
  auto lookup = std::make_shared<Lookup>();
  const std::unique_ptr<Geocoder> geocoder = makeGeocoder_();
  geocoder->reverseGeocodeLocation(
      location, [lookup](std::optional<std::vector<Placemark>> placemarks, std::optional<GeocodingError>) {
        // Only the first placemark is used. Placemarks count even when an error is passed beside
        // them.
        if (placemarks && !placemarks->empty()) lookup->name = placeName(placemarks->front());
        lookup->done = true;
      });
  // Ends as soon as the completion has run, or when geocodeLimit_ has passed. An unanswered lookup
  // therefore yields std::nullopt after the full limit.
  common::runSlicesUntil([&lookup] { return lookup->done; }, WallClock::now() + geocodeLimit_);
  return lookup->name;
}

}  // namespace orvane::location_helper
