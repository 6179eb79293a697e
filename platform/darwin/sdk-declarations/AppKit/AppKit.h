// AppKit: the shared application object's activation policy and activation, alerts, and the
// workspace that opens URLs.
#pragma once

#import <Foundation/Foundation.h>

NS_ASSUME_NONNULL_BEGIN

typedef NS_ENUM(NSInteger, NSApplicationActivationPolicy) {
  // Regular apps show a Dock icon and a menu bar; Accessory apps show neither yet can come forward
  // and present windows and alerts; Prohibited apps can never become active.
  NSApplicationActivationPolicyRegular,
  NSApplicationActivationPolicyAccessory,
  NSApplicationActivationPolicyProhibited
} API_AVAILABLE(macos(10.6));

// The view classes carry no members here; they exist so that NSButton, which addButtonWithTitle:
// returns, has its superclasses.
@interface NSResponder : NSObject
@end

@interface NSView : NSResponder
@end

@interface NSControl : NSView
@end

@interface NSButton : NSControl
@end

@interface NSApplication : NSResponder
@property (class, readonly, strong) __kindof NSApplication *sharedApplication;
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy API_AVAILABLE(macos(10.6));
- (void)activate API_AVAILABLE(macos(14.0));
@end

typedef NSInteger NSModalResponse NS_TYPED_EXTENSIBLE_ENUM;
// runModal returns this for the first button added, and one more for each later button in order.
static const NSModalResponse NSAlertFirstButtonReturn = 1000;

@interface NSAlert : NSObject
@property (copy) NSString *messageText;
@property (copy) NSString *informativeText;
- (NSButton *)addButtonWithTitle:(NSString *)title;
- (NSModalResponse)runModal;
@end

@interface NSWorkspace : NSObject
@property (class, readonly, strong) NSWorkspace *sharedWorkspace;
- (BOOL)openURL:(NSURL *)url;
@end

NS_ASSUME_NONNULL_END
