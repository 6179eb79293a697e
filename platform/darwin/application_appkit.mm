// The shared NSApplication: an accessory (no Dock icon) that can come to the front, so that the
// calendar permission dialog is seen.
#import <AppKit/AppKit.h>

#include "platform/application.h"

namespace orvane::darwin {
namespace {

class AppKitApplication final : public Application {
 public:
  // An accessory application: no Dock icon, but it may show system interface.
  void allowPrompts() override {
    [NSApplication.sharedApplication setActivationPolicy:NSApplicationActivationPolicyAccessory];
  }

  // activateIgnoringOtherApps: is deprecated since macOS 14, whose activation is cooperative and
  // no longer honours the flag; activate is its replacement and asks for the front.
  void bringForward() override { [NSApplication.sharedApplication activate]; }
};

}  // namespace
}  // namespace orvane::darwin

std::unique_ptr<orvane::Application> orvane::makeApplication() { return std::make_unique<darwin::AppKitApplication>(); }
