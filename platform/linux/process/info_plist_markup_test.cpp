// Tests the property list reader and the reading of an executable without one.
#include <gtest/gtest.h>

#include "platform/linux/process/info_plist.h"

namespace orvane::linux_process {

namespace {

// Besides the top-level keys, checks that the prolog before <plist> is skipped, entities are
// decoded and non-ASCII text survives. It also checks that the nested dict's CFBundleName of inner
// does not replace the outer one.
TEST(ParseInfoPlist, ReadsTopLevelStringsAndBooleansOnly) {
  const auto info = parseInfoPlist(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>CFBundleIdentifier</key><string>app.example.Bundle</string>
  <key>CFBundleName</key><string>Orvane &amp; Co</string>
  <key>LSUIElement</key><true/>
  <key>Other</key><false/>
  <key>Nested</key><dict><key>CFBundleName</key><string>inner</string></dict>
  <key>Usage</key><string>Text with → arrows</string>
</dict>
</plist>)");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->identifier(), "app.example.Bundle");
  EXPECT_EQ(info->name(), "Orvane & Co");
  EXPECT_EQ(info->stringValue("Usage"), "Text with → arrows");
  EXPECT_EQ(info->booleans.at("LSUIElement"), true);
  EXPECT_EQ(info->booleans.at("Other"), false);
  EXPECT_EQ(info->stringValue("Missing"), "");
}

TEST(ParseInfoPlist, RefusesWhatIsNotAPropertyList) {
  // Two inputs hold no <plist> at all, one ends with elements still open, and one has an array
  // where the dict belongs.
  for (const char* text : {"", "garbage", "<plist><dict><key>a</key>", "<plist><array/></plist>"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseInfoPlist(text));
  }
}

// The test program embeds no __info_plist section, so its own bundle info is empty.
TEST(MainBundleInfo, IsEmptyForAProgramWithoutAnEmbeddedList) { EXPECT_EQ(mainBundleInfo().identifier(), ""); }

}  // namespace

}  // namespace orvane::linux_process
