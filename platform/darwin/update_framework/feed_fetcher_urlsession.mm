// The feed fetcher on macOS: NSURLSession, one ephemeral session per fetch.
//
// Each fetch has an ephemeral session (no cookies, no cache on disk, nothing shared with the host's
// own sessions) whose delegate enforces the size cap and checks every redirect against the URL
// policy before it is followed.
#import <Foundation/Foundation.h>

#include <optional>

#include "platform/darwin/foundation_conversions.h"
#include "platform/darwin/update_framework/back_ends.h"
#include "update_framework/release_feed.h"
#include "update_framework/url_policy.h"

using namespace orvane::darwin;
using namespace orvane::update_framework;

namespace orvane::darwin_update_framework {
using FetchDone = std::function<void(FetchResult)>;
}  // namespace orvane::darwin_update_framework

using namespace orvane::darwin_update_framework;

// One fetch, on the delegate queue only.
@interface ORVFeedDownload : NSObject <NSURLSessionDataDelegate>
- (instancetype)initWithDone:(FetchDone)done;
@end

@implementation ORVFeedDownload {
  FetchDone _done;
  std::string _body;
  int _redirects;
  std::optional<CheckFailed> _failure;  // why the delegate stopped the task itself
  std::chrono::steady_clock::time_point _started;
}

- (instancetype)initWithDone:(FetchDone)done {
  self = [super init];
  if (self != nil) {
    _done = std::move(done);
    _redirects = 0;
    _started = std::chrono::steady_clock::now();
  }
  return self;
}

- (void)URLSession:(NSURLSession*)session
                          task:(NSURLSessionTask*)task
    willPerformHTTPRedirection:(NSHTTPURLResponse*)response
                    newRequest:(NSURLRequest*)request
             completionHandler:(void (^)(NSURLRequest* _Nullable))completionHandler {
  if (++_redirects > kMaxRedirects) {
    _failure = redirectedTooOften();
  } else if (!isAllowedFeedUrl(toStdString(request.URL.absoluteString))) {
    _failure = redirectRefused();
  }
  // Refused, the redirect itself becomes the answer, which didReceiveResponse then cancels.
  completionHandler(_failure ? nil : request);
}

- (void)URLSession:(NSURLSession*)session
              dataTask:(NSURLSessionDataTask*)dataTask
    didReceiveResponse:(NSURLResponse*)response
     completionHandler:(void (^)(NSURLSessionResponseDisposition))completionHandler {
  if (!_failure) {
    const NSInteger status =
        [response isKindOfClass:[NSHTTPURLResponse class]] ? static_cast<NSHTTPURLResponse*>(response).statusCode : 0;
    if (status >= 300 && status < 400) {
      _failure = redirectedNowhere();
    } else if (status != 200) {
      _failure = serverAnswered(static_cast<int>(status),
                                toStdString([NSHTTPURLResponse localizedStringForStatusCode:status]));
    } else if (response.expectedContentLength > static_cast<long long>(kMaxFeedBytes)) {
      _failure = feedTooLarge();
    }
  }
  completionHandler(_failure ? NSURLSessionResponseCancel : NSURLSessionResponseAllow);
}

- (void)URLSession:(NSURLSession*)session dataTask:(NSURLSessionDataTask*)dataTask didReceiveData:(NSData*)data {
  if (_failure) return;
  if (_body.size() + data.length > kMaxFeedBytes) {
    _failure = feedTooLarge();
    [dataTask cancel];
    return;
  }
  _body.append(static_cast<const char*>(data.bytes), data.length);
}

- (void)URLSession:(NSURLSession*)session task:(NSURLSessionTask*)task didCompleteWithError:(nullable NSError*)error {
  FetchResult result = std::move(_body);
  if (_failure) {
    result = std::move(*_failure);
  } else if (error != nil) {
    // The session's resource timeout is the deadline; its request timeout a silence.
    const bool deadline = [error.domain isEqualToString:NSURLErrorDomain] && error.code == NSURLErrorTimedOut &&
                          std::chrono::steady_clock::now() - _started >= kFetchDeadline - std::chrono::seconds(1);
    result = deadline ? deadlinePassed() : serverUnreachable(toStdString(error.localizedDescription));
  }
  const FetchDone done = std::move(_done);
  _done = nullptr;
  if (done) done(std::move(result));
}

@end

namespace orvane::darwin_update_framework {

namespace {

class UrlSessionFeedFetcher final : public FeedFetcher {
 public:
  explicit UrlSessionFeedFetcher(const UpdateSettings& settings)
      : feedUrl_(settings.feedUrl), userAgent_(feedUserAgent(settings.appName, settings.currentVersion)) {
    queue_ = [NSOperationQueue new];
    queue_.maxConcurrentOperationCount = 1;
  }

  void fetch(FetchDone done) override {
    @autoreleasepool {
      NSURL* url = [NSURL URLWithString:toNSString(feedUrl_)];
      if (url == nil) return done(invalidFeedAddress());
      NSMutableURLRequest* request = [NSMutableURLRequest requestWithURL:url];
      [request setValue:toNSString(kFeedMediaTypes) forHTTPHeaderField:@"Accept"];
      [request setValue:toNSString(userAgent_) forHTTPHeaderField:@"User-Agent"];
      NSURLSessionConfiguration* configuration = NSURLSessionConfiguration.ephemeralSessionConfiguration;
      configuration.requestCachePolicy = NSURLRequestReloadIgnoringLocalCacheData;
      configuration.timeoutIntervalForRequest = static_cast<NSTimeInterval>(kNetworkTimeout.count());
      configuration.timeoutIntervalForResource = static_cast<NSTimeInterval>(kFetchDeadline.count());
      ORVFeedDownload* download = [[ORVFeedDownload alloc] initWithDone:std::move(done)];
      NSURLSession* session = [NSURLSession sessionWithConfiguration:configuration
                                                            delegate:download
                                                       delegateQueue:queue_];
      [[session dataTaskWithRequest:request] resume];
      // The session lets go of itself and of its delegate once the task is done.
      [session finishTasksAndInvalidate];
    }
  }

 private:
  const std::string feedUrl_;
  const std::string userAgent_;
  NSOperationQueue* queue_;
};

}  // namespace

std::unique_ptr<FeedFetcher> makeUrlSessionFeedFetcher(const UpdateSettings& settings) {
  return std::make_unique<UrlSessionFeedFetcher>(settings);
}

}  // namespace orvane::darwin_update_framework
