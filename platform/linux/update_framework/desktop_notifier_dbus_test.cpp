/*
 * Checks that notificationMarkup escapes markup characters from server text and passes plain text
 * through unchanged.
 */
#include <gtest/gtest.h>

#include "platform/linux/update_framework/desktop_notifier_dbus.h"

namespace {

TEST(NotificationMarkup, ShowsTextsFromTheServerAsText) {
  EXPECT_EQ(notificationMarkup("<b>bad</b> & worse"), "&lt;b&gt;bad&lt;/b&gt; &amp; worse");
  EXPECT_EQ(notificationMarkup("You have version 1.0."), "You have version 1.0.");
}

}  // namespace
