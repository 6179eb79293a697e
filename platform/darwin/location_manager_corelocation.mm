// CoreLocation's manager, with a delegate object of our own that hands the callbacks on to the
// C++ delegate. CoreLocation calls it on the main thread, inside the run loop's slices.
#import <CoreLocation/CoreLocation.h>

#include "platform/darwin/foundation_conversions.h"
#include "platform/location_manager.h"

// The raw states pass through as integers; the interface's names must be CoreLocation's values.
// On macOS the granted state is kCLAuthorizationStatusAuthorized ("when in use" is iOS only).
static_assert(kCLAuthorizationStatusNotDetermined == orvane::LocationAuthorization::notDetermined);
static_assert(kCLAuthorizationStatusRestricted == orvane::LocationAuthorization::restricted);
static_assert(kCLAuthorizationStatusDenied == orvane::LocationAuthorization::denied);
static_assert(kCLAuthorizationStatusAuthorized == orvane::LocationAuthorization::authorized);

@interface ORVLocationManagerForwarder : NSObject <CLLocationManagerDelegate>
- (instancetype)initWithDelegate:(orvane::LocationManagerDelegate*)delegate;
@end

@implementation ORVLocationManagerForwarder {
  orvane::LocationManagerDelegate* _delegate;
}

- (instancetype)initWithDelegate:(orvane::LocationManagerDelegate*)delegate {
  self = [super init];
  if (self) _delegate = delegate;
  return self;
}

- (void)locationManagerDidChangeAuthorization:(CLLocationManager*)manager {
  _delegate->locationManagerDidChangeAuthorization();
}

- (void)locationManager:(CLLocationManager*)manager didUpdateLocations:(NSArray<CLLocation*>*)locations {
  std::vector<orvane::Location> fixes;
  for (CLLocation* location in locations) {
    fixes.push_back({location.coordinate.latitude, location.coordinate.longitude, location.horizontalAccuracy});
  }
  _delegate->locationManagerDidUpdateLocations(fixes);
}

- (void)locationManager:(CLLocationManager*)manager didFailWithError:(NSError*)error {
  _delegate->locationManagerDidFailWithError({orvane::darwin::toStdString(error.localizedDescription)});
}

@end

namespace orvane::darwin {
namespace {

class CoreLocationManager final : public LocationManager {
 public:
  void setDelegate(LocationManagerDelegate* delegate) override {
    forwarder_ = delegate != nullptr ? [[ORVLocationManagerForwarder alloc] initWithDelegate:delegate] : nil;
    manager_.delegate = forwarder_;
  }

  // kCLLocationAccuracyKilometer is 1000 m: a kilometre arrives here as that value.
  void setDesiredAccuracy(double metres) override { manager_.desiredAccuracy = metres; }

  int authorizationStatus() override { return manager_.authorizationStatus; }

  bool locationServicesEnabled() override { return [CLLocationManager locationServicesEnabled]; }

  void requestWhenInUseAuthorization() override { [manager_ requestWhenInUseAuthorization]; }

  void requestLocation() override { [manager_ requestLocation]; }

 private:
  CLLocationManager* manager_ = [[CLLocationManager alloc] init];
  // The manager holds its delegate weakly; this keeps it alive.
  ORVLocationManagerForwarder* forwarder_ = nil;
};

}  // namespace
}  // namespace orvane::darwin

std::unique_ptr<orvane::LocationManager> orvane::makeLocationManager() {
  return std::make_unique<darwin::CoreLocationManager>();
}
