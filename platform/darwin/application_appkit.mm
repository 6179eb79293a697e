// The shared NSApplication: an accessory (no Dock icon) that can come to the front, so that the
// calendar permission dialog is seen.
#import <AppKit/AppKit.h>

#include "platform/application.h"

namespace {

class AppKitApplication final : public Application {
 public:
  void setAccessoryActivationPolicy() override {
    [NSApplication.sharedApplication setActivationPolicy:NSApplicationActivationPolicyAccessory];
  }

  // activateIgnoringOtherApps: is deprecated since macOS 14, whose activation is cooperative and
  // no longer honours the flag; activate is its replacement and asks for the front.
  void activateIgnoringOtherApps() override { [NSApplication.sharedApplication activate]; }
};

}  // namespace

std::unique_ptr<Application> makeApplication() { return std::make_unique<AppKitApplication>(); }
