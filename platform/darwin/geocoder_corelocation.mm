// CoreLocation's reverse geocoder. It answers on the main thread, inside the run loop's slices.
#import <CoreLocation/CoreLocation.h>

#include "platform/darwin/foundation_conversions.h"
#include "platform/geocoder.h"

// CLGeocoder and its CLPlacemark are deprecated from macOS 26.0 in favour of MapKit's
// MKReverseGeocodingRequest. They are kept on purpose: the location helper's requirements name
// CLGeocoder's reverse geocoding, it still answers on macOS 26, and the helper links CoreLocation
// and Foundation only. This is the one place where a deprecation is allowed (scripts/check-darwin
// holds it so); everything that touches the geocoder stays between push and pop.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"

namespace orvane::darwin {
namespace {

Placemark toPlacemark(CLPlacemark* placemark) {
  return {toOptionalString(placemark.locality), toOptionalString(placemark.subAdministrativeArea),
          toOptionalString(placemark.administrativeArea), toOptionalString(placemark.name)};
}

class CoreLocationGeocoder final : public Geocoder {
 public:
  void reverseGeocodeLocation(const Location& location, GeocodeCompletion completion) override {
    // The block reaches the completion only while this object lives: destroying it abandons the
    // lookup, even if CoreLocation answers later.
    completion_ = std::make_shared<GeocodeCompletion>(std::move(completion));
    std::weak_ptr<GeocodeCompletion> pending = completion_;
    CLLocation* place = [[CLLocation alloc] initWithLatitude:location.latitude longitude:location.longitude];
    [geocoder_ reverseGeocodeLocation:place
                    completionHandler:^(NSArray<CLPlacemark*>* _Nullable placemarks, NSError* _Nullable error) {
                      const std::shared_ptr<GeocodeCompletion> deliver = pending.lock();
                      if (!deliver) return;
                      std::optional<std::vector<Placemark>> found;
                      if (placemarks != nil) {
                        found.emplace();
                        for (CLPlacemark* placemark in placemarks) found->push_back(toPlacemark(placemark));
                      }
                      std::optional<GeocodingError> failure;
                      if (error != nil) failure = GeocodingError{toStdString(error.localizedDescription)};
                      (*deliver)(std::move(found), std::move(failure));
                    }];
  }

 private:
  CLGeocoder* geocoder_ = [[CLGeocoder alloc] init];
  std::shared_ptr<GeocodeCompletion> completion_;
};

}  // namespace
}  // namespace orvane::darwin

#pragma clang diagnostic pop

std::unique_ptr<orvane::Geocoder> orvane::makeGeocoder() { return std::make_unique<darwin::CoreLocationGeocoder>(); }
