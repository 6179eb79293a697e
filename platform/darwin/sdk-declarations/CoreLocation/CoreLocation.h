// CoreLocation: the location manager and its delegate protocol, locations, and the reverse
// geocoder with its placemarks.
#pragma once

#import <Foundation/Foundation.h>

NS_ASSUME_NONNULL_BEGIN

typedef double CLLocationDegrees;
typedef double CLLocationAccuracy;

// Degrees: latitude from -90 to 90, longitude from -180 to 180.
typedef struct CLLocationCoordinate2D {
  CLLocationDegrees latitude;
  CLLocationDegrees longitude;
} CLLocationCoordinate2D;

// On macOS the granted state is kCLAuthorizationStatusAuthorized (the same value as
// kCLAuthorizationStatusAuthorizedAlways); "when in use" is an iOS state that macOS never reports.
typedef NS_ENUM(int, CLAuthorizationStatus) {
  // Only in NotDetermined does a request for authorization show a prompt; in the other states it
  // changes nothing.
  kCLAuthorizationStatusNotDetermined = 0,
  kCLAuthorizationStatusRestricted,
  kCLAuthorizationStatusDenied,
  kCLAuthorizationStatusAuthorizedAlways API_AVAILABLE(macos(10.12), ios(8.0)),
  kCLAuthorizationStatusAuthorizedWhenInUse API_AVAILABLE(ios(8.0)) API_UNAVAILABLE(macos),
  kCLAuthorizationStatusAuthorized API_DEPRECATED("Use kCLAuthorizationStatusAuthorizedAlways", ios(2.0, 8.0))
      API_AVAILABLE(macos(10.6)) = kCLAuthorizationStatusAuthorizedAlways,
};

@interface CLLocation : NSObject
- (instancetype)initWithLatitude:(CLLocationDegrees)latitude longitude:(CLLocationDegrees)longitude;
@property (readonly, nonatomic) CLLocationCoordinate2D coordinate;
// Metres; a negative value means the coordinate is not valid.
@property (readonly, nonatomic) CLLocationAccuracy horizontalAccuracy;
@end

@class CLLocationManager;

// The manager calls these on the run loop of the thread that created it, so no answer arrives
// while that loop is not run.
@protocol CLLocationManagerDelegate <NSObject>
@optional
- (void)locationManager:(CLLocationManager *)manager
     didUpdateLocations:(NSArray<CLLocation *> *)locations API_AVAILABLE(ios(6.0), macos(10.9));
- (void)locationManager:(CLLocationManager *)manager didFailWithError:(NSError *)error;
- (void)locationManagerDidChangeAuthorization:(CLLocationManager *)manager
    API_AVAILABLE(ios(14.0), macos(11.0), watchos(7.0), tvos(14.0));
@end

@interface CLLocationManager : NSObject
+ (BOOL)locationServicesEnabled API_AVAILABLE(ios(4.0), macos(10.7));
+ (CLAuthorizationStatus)authorizationStatus
    API_DEPRECATED_WITH_REPLACEMENT("-authorizationStatus", ios(4.2, 14.0), macos(10.7, 11.0));
// weak: the manager does not keep its delegate alive, so the owner must hold the delegate for as
// long as answers can come.
@property (weak, nonatomic, nullable) id<CLLocationManagerDelegate> delegate;
// Metres; a smaller value asks for a more precise fix, which can take longer to arrive.
@property (assign, nonatomic) CLLocationAccuracy desiredAccuracy;
// The instance property gives the same state as the class method above for the current process.
@property (nonatomic, readonly) CLAuthorizationStatus authorizationStatus
    API_AVAILABLE(ios(14.0), macos(11.0), watchos(7.0), tvos(14.0));
- (void)requestWhenInUseAuthorization API_AVAILABLE(ios(8.0), macos(10.15));
- (void)requestLocation API_AVAILABLE(ios(9.0), macos(10.14)) API_UNAVAILABLE(tvos);
@end

// The reverse geocoder and its placemarks are deprecated from macOS 26.0 in favour of MapKit
// (MKReverseGeocodingRequest, MKMapItem).
API_DEPRECATED("Use MKMapItem", macos(10.8, 26.0), ios(5.0, 26.0))
@interface CLPlacemark : NSObject
@property (nonatomic, readonly, copy, nullable) NSString *name;
// Any of these can be nil when the geocoder knows no such value for the place.
@property (nonatomic, readonly, copy, nullable) NSString *locality;
@property (nonatomic, readonly, copy, nullable) NSString *administrativeArea;
@property (nonatomic, readonly, copy, nullable) NSString *subAdministrativeArea;
@end

typedef void (^CLGeocodeCompletionHandler)(NSArray<CLPlacemark *> *_Nullable placemarks, NSError *_Nullable error);

// The completion handler gets placemarks or an error, on the main queue; one geocoder serves one
// request at a time.
API_DEPRECATED("Use MapKit", macos(10.8, 26.0), ios(5.0, 26.0))
@interface CLGeocoder : NSObject
- (void)reverseGeocodeLocation:(CLLocation *)location
             completionHandler:(CLGeocodeCompletionHandler)completionHandler
    API_DEPRECATED_WITH_REPLACEMENT("MKReverseGeocodingRequest", macos(10.8, 26.0), ios(5.0, 26.0));
@end

NS_ASSUME_NONNULL_END
