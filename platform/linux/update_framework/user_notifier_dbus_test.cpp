// Tests that texts from the server reach a notification as text, not markup.
#include <gtest/gtest.h>

#include "platform/linux/update_framework/user_notifier_dbus.h"

using namespace orvane::update_framework;

namespace orvane::linux_update_framework {

namespace {

TEST(NotificationMarkup, ShowsTextsFromTheServerAsText) {
  EXPECT_EQ(notificationMarkup("<b>bad</b> & worse"), "&lt;b&gt;bad&lt;/b&gt; &amp; worse");
  EXPECT_EQ(notificationMarkup("You have version 1.0."), "You have version 1.0.");
}

}  // namespace

}  // namespace orvane::linux_update_framework
