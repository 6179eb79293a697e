// The user notifier on macOS: the updater's notices as alerts.
//
// An alert runs modally; it starts from a block that the main run loop performs in its default mode
// rather than from the main queue, so that the queue (the host's and the updater's timers and
// outcomes) keeps running while the alert waits for the user. The mode is named: performBlock:
// alone would run in the common modes, which include the modal panel mode of an open alert, so a
// notice arriving then would open a second alert inside the first. In the default mode it waits
// until the alert is closed.
#import <AppKit/AppKit.h>

#include <optional>

#include "platform/darwin/foundation_conversions.h"
#include "platform/darwin/update_framework/back_ends.h"
#include "update_framework/url_policy.h"

using namespace orvane::darwin;
using namespace orvane::update_framework;

namespace orvane::darwin_update_framework {

namespace {

// The notice that waits for its alert; a newer one replaces it, as the user wants the latest.
struct WaitingNotice {
  std::optional<Notice> notice;
  bool scheduled = false;
};

void openDownloadPage(const std::string& page) {
  if (!isOpenableDownloadPage(page)) return;
  NSURL* url = [NSURL URLWithString:toNSString(page)];
  if (url != nil) [NSWorkspace.sharedWorkspace openURL:url];
}

void showWaiting(const std::shared_ptr<WaitingNotice>& waiting) {
  waiting->scheduled = false;
  if (!waiting->notice) return;
  const Notice notice = std::move(*waiting->notice);
  waiting->notice.reset();
  @autoreleasepool {
    NSAlert* alert = [NSAlert new];
    alert.messageText = toNSString(notice.summary);
    alert.informativeText = toNSString(notice.body);
    if (notice.actionPage) {
      [alert addButtonWithTitle:@"Download"];
      [alert addButtonWithTitle:@"Later"];
    } else {
      [alert addButtonWithTitle:@"OK"];
    }
    [NSApplication.sharedApplication activate];
    const NSModalResponse response = [alert runModal];
    if (notice.actionPage && response == NSAlertFirstButtonReturn) openDownloadPage(*notice.actionPage);
  }
}

class AlertUserNotifier final : public UserNotifier {
 public:
  void show(Notice notice) override {
    waiting_->notice = std::move(notice);
    if (waiting_->scheduled) return;
    waiting_->scheduled = true;
    const std::shared_ptr<WaitingNotice> waiting = waiting_;
    [NSRunLoop.mainRunLoop performInModes:@[ NSDefaultRunLoopMode ]
                                    block:^{
                                      showWaiting(waiting);
                                    }];
  }

 private:
  std::shared_ptr<WaitingNotice> waiting_ = std::make_shared<WaitingNotice>();
};

}  // namespace

std::unique_ptr<UserNotifier> makeAlertUserNotifier() { return std::make_unique<AlertUserNotifier>(); }

}  // namespace orvane::darwin_update_framework
