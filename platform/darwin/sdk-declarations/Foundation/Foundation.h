// Foundation: the part that the macOS back ends use (strings, regular expressions, dates,
// calendars and time zones, collections, errors, the run loop, the main bundle, URLs and URL sessions).
#pragma once

#import <CoreFoundation/CoreFoundation.h>
#import <dispatch/dispatch.h>
#import <objc/NSObject.h>
#import <objc/objc.h>
#import <os/availability.h>

// extern "C" keeps these C symbols unmangled from C++, and default visibility exports them from
// the library that defines them.
#define FOUNDATION_EXPORT extern "C" __attribute__((visibility("default")))
#define NS_ASSUME_NONNULL_BEGIN _Pragma("clang assume_nonnull begin")
#define NS_ASSUME_NONNULL_END _Pragma("clang assume_nonnull end")
// The block is not kept after the call returns, so it may capture by reference and need not be
// copied to the heap.
#define NS_NOESCAPE __attribute__((noescape))
// ARC keeps the receiver alive past the call, retaining and autoreleasing it, because the returned
// pointer reaches into its storage.
#define NS_RETURNS_INNER_POINTER __attribute__((objc_returns_inner_pointer))
#define NS_TYPED_EXTENSIBLE_ENUM __attribute__((swift_wrapper(struct)))

// NS_ENUM(type) { ... } is an anonymous enumeration of that type; typedef NS_ENUM(type, Name)
// { ... } names one.
#define NS_ENUM(...) SDKDECL_CAT(SDKDECL_NS_ENUM_, SDKDECL_COUNT(__VA_ARGS__))(__VA_ARGS__)
#define SDKDECL_NS_ENUM_1(type) enum : type
// The first line declares the named enumeration, so 'typedef NS_ENUM(NSInteger, EKSpan)' becomes
// 'typedef enum EKSpan : NSInteger EKSpan;'; the second opens the definition that the braces after
// the macro close.
#define SDKDECL_NS_ENUM_2(type, name) \
  enum __attribute__((enum_extensibility(open))) name : type name; \
  enum name : type
// NS_OPTIONS(type, Name) { ... }: in C++ the name is the integer type itself, so that options
// combine and 0 means none.
#define NS_OPTIONS(type, name) \
  type name;                   \
  enum : type
// NS_ERROR_ENUM(domain) { ... }: the error codes of a domain, NSInteger.
#define NS_ERROR_ENUM(domain) enum : NSInteger

// Under the LP64 model of 64-bit macOS, long is 64 bits, so these are too.
typedef long NSInteger;
typedef unsigned long NSUInteger;
typedef double NSTimeInterval;

NS_ASSUME_NONNULL_BEGIN

@class NSData, NSDictionary<KeyType, ObjectType>, NSError, NSString;

// Fast enumeration: for (X *item in collection).
typedef struct {
  // The collection fills itemsPtr with a batch of objects and points mutationsPtr at a counter
  // that the loop rechecks to catch changes.
  unsigned long state;
  id __unsafe_unretained _Nullable *_Nullable itemsPtr;
  unsigned long *_Nullable mutationsPtr;
  unsigned long extra[5];
} NSFastEnumerationState;

// for...in calls this again and again; each call returns how many objects it put in the batch, and
// 0 ends the loop.
@protocol NSFastEnumeration
- (NSUInteger)countByEnumeratingWithState:(NSFastEnumerationState *)state
                                  objects:(id __unsafe_unretained _Nullable[_Nonnull])buffer
                                    count:(NSUInteger)len;
@end

// Strings: UTF-16 code units.
typedef unsigned short unichar;

typedef struct _NSRange {
  NSUInteger location;
  NSUInteger length;
} NSRange;

// Ranges count UTF-16 code units: NSMakeRange(2, 3) covers indices 2, 3 and 4, and NSMaxRange of
// it is 5.
FOUNDATION_EXPORT NSRange NSMakeRange(NSUInteger loc, NSUInteger len);
FOUNDATION_EXPORT NSUInteger NSMaxRange(NSRange range);

@interface NSString : NSObject
- (instancetype)initWithCharacters:(const unichar *)characters length:(NSUInteger)length;
- (void)getCharacters:(unichar *)buffer range:(NSRange)range;
- (BOOL)isEqualToString:(NSString *)aString;
// A character outside the Basic Multilingual Plane counts 2 here; the next method widens an index
// to its whole composed character sequence.
@property (readonly) NSUInteger length;
- (NSRange)rangeOfComposedCharacterSequenceAtIndex:(NSUInteger)index;
@property (readonly, copy) NSString *lowercaseString;
// Normalization form C: an e followed by a combining acute becomes the single precomposed
// character, so two spellings then compare equal with isEqualToString:.
@property (readonly, copy) NSString *precomposedStringWithCanonicalMapping;
@end

// Regular expressions (ICU's syntax).
typedef NS_OPTIONS(NSUInteger, NSRegularExpressionOptions) {
  NSRegularExpressionCaseInsensitive = 1 << 0,
};
typedef NS_OPTIONS(NSUInteger, NSMatchingOptions) {
  NSMatchingReportProgress = 1 << 0,
};

// The factory returns nil and sets the error for a pattern that does not compile; in a replacement
// template, $1 stands for the first capture group.
API_AVAILABLE(macos(10.7), ios(4.0), watchos(2.0), tvos(9.0))
@interface NSRegularExpression : NSObject
+ (nullable NSRegularExpression *)regularExpressionWithPattern:(NSString *)pattern
                                                       options:(NSRegularExpressionOptions)options
                                                         error:(NSError **)error;
- (NSString *)stringByReplacingMatchesInString:(NSString *)string
                                       options:(NSMatchingOptions)options
                                         range:(NSRange)range
                                  withTemplate:(NSString *)templ;
@end

@interface NSData : NSObject
@property (readonly) NSUInteger length;
@property (readonly) const void *bytes NS_RETURNS_INNER_POINTER;
@end

// Dates: instants as seconds since 1970-01-01T00:00:00Z.
@interface NSDate : NSObject
+ (instancetype)dateWithTimeIntervalSince1970:(NSTimeInterval)secs;
+ (instancetype)dateWithTimeIntervalSinceNow:(NSTimeInterval)secs;
@property (readonly) NSTimeInterval timeIntervalSince1970;
@end

// Calendars and time zones.
@interface NSTimeZone : NSObject
@property (class, copy) NSTimeZone *defaultTimeZone;
+ (nullable instancetype)timeZoneWithName:(NSString *)tzName;
// timeZoneWithName: gives nil for an unknown name; name is the identifier in area/location form,
// such as Europe/Paris.
@property (readonly, copy) NSString *name;
@end

typedef NS_OPTIONS(NSUInteger, NSCalendarUnit) {
  NSCalendarUnitDay API_AVAILABLE(macos(10.7), ios(8.0)) = 1 << 4,
  NSCalendarUnitHour API_AVAILABLE(macos(10.7), ios(8.0)) = 1 << 5,
};
typedef NS_OPTIONS(NSUInteger, NSCalendarOptions) {
  // With wrapping, adding 2 hours to 23:00 gives 01:00 of the same day; without it the day
  // advances too.
  NSCalendarWrapComponents = 1 << 0,
};

// Adding a day follows the calendar, so across a daylight-saving change the wall-clock time is
// kept rather than 86400 seconds added.
@interface NSCalendar : NSObject
@property (class, readonly, copy) NSCalendar *currentCalendar;
- (nullable NSDate *)dateByAddingUnit:(NSCalendarUnit)unit
                                value:(NSInteger)value
                               toDate:(NSDate *)date
                              options:(NSCalendarOptions)options API_AVAILABLE(macos(10.9), ios(8.0));
@end

// Collections.
@interface NSArray<__covariant ObjectType> : NSObject <NSFastEnumeration>
+ (instancetype)arrayWithObjects:(const ObjectType _Nonnull[_Nonnull])objects count:(NSUInteger)cnt;
@end

@interface NSDictionary<__covariant KeyType, __covariant ObjectType> : NSObject <NSFastEnumeration>
- (void)enumerateKeysAndObjectsUsingBlock:(void(NS_NOESCAPE ^)(KeyType key, ObjectType obj, BOOL *stop))block
    API_AVAILABLE(macos(10.6), ios(4.0), watchos(2.0), tvos(9.0));
@end

@interface NSValue : NSObject
@end

@interface NSNumber : NSValue
@property (readonly) BOOL boolValue;
// For a boolean NSNumber stringValue gives "1" or "0"; only CFGetTypeID compared with
// CFBooleanGetTypeID tells it from the numbers 1 and 0.
@property (readonly, copy) NSString *stringValue;
@end

// Queries, as the calendar store builds them.
@interface NSPredicate : NSObject
@end

// Errors.
typedef NSString *NSErrorDomain;

@interface NSError : NSObject
@property (readonly, copy) NSErrorDomain domain;
@property (readonly) NSInteger code;
// localizedDescription is the text for people; domain and code together identify the error, as
// NSURLErrorDomain with NSURLErrorTimedOut.
@property (readonly, copy) NSString *localizedDescription;
@end

// The run loop.
typedef NSString *NSRunLoopMode NS_TYPED_EXTENSIBLE_ENUM;
// runMode:beforeDate: in this mode returns after one input source is handled or at the limit date,
// and at once when nothing is attached.
FOUNDATION_EXPORT NSRunLoopMode const NSDefaultRunLoopMode;

@interface NSRunLoop : NSObject
@property (class, readonly, strong) NSRunLoop *currentRunLoop;
// performBlock: queues the block to run on that loop's next pass, in its common modes.
@property (class, readonly, strong) NSRunLoop *mainRunLoop API_AVAILABLE(macos(10.5), ios(2.0), watchos(2.0), tvos(9.0));
- (void)performBlock:(void (^)(void))block API_AVAILABLE(macos(10.12), ios(10.0), watchos(3.0), tvos(10.0));
- (void)performInModes:(NSArray<NSRunLoopMode> *)modes
                 block:(void (^)(void))block API_AVAILABLE(macos(10.12), ios(10.0), watchos(3.0), tvos(10.0));
@end

@interface NSRunLoop (NSRunLoopConveniences)
- (BOOL)runMode:(NSRunLoopMode)mode beforeDate:(NSDate *)limitDate;
@end

// The main bundle: for a bare executable, the property list in its __TEXT,__info_plist section.
@interface NSBundle : NSObject
@property (class, readonly, strong) NSBundle *mainBundle;
// nil when the executable carries no property list; objectForInfoDictionaryKey: gives nil for an
// absent key.
@property (nullable, readonly, copy) NSDictionary<NSString *, id> *infoDictionary;
@property (nullable, readonly, copy) NSString *bundleIdentifier;
- (nullable id)objectForInfoDictionaryKey:(NSString *)key;
@end

// Operation queues, as the queue that a URL session calls its delegate on.
@interface NSOperationQueue : NSObject
@property NSInteger maxConcurrentOperationCount;
@end

// URLs, requests and responses.
@interface NSURL : NSObject
+ (nullable instancetype)URLWithString:(NSString *)URLString;
@property (nullable, readonly, copy) NSString *absoluteString;
@end

typedef NS_ENUM(NSUInteger, NSURLRequestCachePolicy) {
  NSURLRequestReloadIgnoringLocalCacheData = 1,
};

@interface NSURLRequest : NSObject
+ (instancetype)requestWithURL:(NSURL *)URL;
@property (nullable, readonly, copy) NSURL *URL;
@end

@interface NSMutableURLRequest : NSURLRequest
- (void)setValue:(nullable NSString *)value forHTTPHeaderField:(NSString *)field;
@end

@interface NSURLResponse : NSObject
@property (readonly) long long expectedContentLength;
@end

@interface NSHTTPURLResponse : NSURLResponse
@property (readonly) NSInteger statusCode;
+ (NSString *)localizedStringForStatusCode:(NSInteger)statusCode;
@end

FOUNDATION_EXPORT NSErrorDomain const NSURLErrorDomain;
NS_ERROR_ENUM(NSURLErrorDomain) {
  // A task reports Cancelled after cancel, and TimedOut when a request or resource timeout
  // elapses.
  NSURLErrorCancelled = -999,
  NSURLErrorTimedOut = -1001,
};

// URL sessions: one configuration, tasks, and the delegate protocols that follow a data task.
@class NSURLSession, NSURLSessionTask, NSURLSessionDataTask;

typedef NS_ENUM(NSInteger, NSURLSessionResponseDisposition) {
  // Answering Cancel to didReceiveResponse stops the task, which then completes with
  // NSURLErrorCancelled.
  NSURLSessionResponseCancel = 0,
  NSURLSessionResponseAllow = 1,
} API_AVAILABLE(macos(10.9), ios(7.0), watchos(2.0), tvos(9.0));

// The ephemeral configuration keeps no cookies, caches or credentials on disk.
API_AVAILABLE(macos(10.9), ios(7.0), watchos(2.0), tvos(9.0))
@interface NSURLSessionConfiguration : NSObject
@property (class, readonly, strong) NSURLSessionConfiguration *ephemeralSessionConfiguration;
@property NSURLRequestCachePolicy requestCachePolicy;
// The request timeout bounds each wait for more data; the resource timeout bounds the whole
// transfer.
@property NSTimeInterval timeoutIntervalForRequest;
@property NSTimeInterval timeoutIntervalForResource;
@end

API_AVAILABLE(macos(10.9), ios(7.0), watchos(2.0), tvos(9.0))
@protocol NSURLSessionDelegate <NSObject>
@end

API_AVAILABLE(macos(10.9), ios(7.0), watchos(2.0), tvos(9.0))
@protocol NSURLSessionTaskDelegate <NSURLSessionDelegate>
@optional
- (void)URLSession:(NSURLSession *)session
                          task:(NSURLSessionTask *)task
    willPerformHTTPRedirection:(NSHTTPURLResponse *)response
                    newRequest:(NSURLRequest *)request
             completionHandler:(void (^)(NSURLRequest *_Nullable))completionHandler;
- (void)URLSession:(NSURLSession *)session task:(NSURLSessionTask *)task didCompleteWithError:(nullable NSError *)error;
@end

API_AVAILABLE(macos(10.9), ios(7.0), watchos(2.0), tvos(9.0))
@protocol NSURLSessionDataDelegate <NSURLSessionTaskDelegate>
@optional
- (void)URLSession:(NSURLSession *)session
              dataTask:(NSURLSessionDataTask *)dataTask
    didReceiveResponse:(NSURLResponse *)response
     completionHandler:(void (^)(NSURLSessionResponseDisposition disposition))completionHandler;
- (void)URLSession:(NSURLSession *)session dataTask:(NSURLSessionDataTask *)dataTask didReceiveData:(NSData *)data;
@end

API_AVAILABLE(macos(10.9), ios(7.0), watchos(2.0), tvos(9.0))
@interface NSURLSessionTask : NSObject
- (void)cancel;
- (void)resume;
// A new task starts suspended and sends nothing until resume.
@end

API_AVAILABLE(macos(10.9), ios(7.0), watchos(2.0), tvos(9.0))
@interface NSURLSessionDataTask : NSURLSessionTask
@end

API_AVAILABLE(macos(10.9), ios(7.0), watchos(2.0), tvos(9.0))
@interface NSURLSession : NSObject
+ (NSURLSession *)sessionWithConfiguration:(NSURLSessionConfiguration *)configuration
                                  delegate:(nullable id<NSURLSessionDelegate>)delegate
                             delegateQueue:(nullable NSOperationQueue *)queue;
- (NSURLSessionDataTask *)dataTaskWithRequest:(NSURLRequest *)request;
- (void)finishTasksAndInvalidate;
// finishTasksAndInvalidate lets running tasks end and then invalidates the session, which keeps
// its delegate strongly until then.
@end

NS_ASSUME_NONNULL_END
