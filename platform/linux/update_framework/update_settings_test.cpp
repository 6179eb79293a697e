/*
 * Tests the key-file reader in update_settings.h. Each case writes a text to one temporary path
 * and reads it back. The cases cover default values, the clamping of check-interval, and the
 * refusal of bad feed URLs, versions, intervals and names, while missing stays false unless no
 * file exists.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/linux/update_framework/update_settings.h"

namespace {

class UpdateSettingsFile : public ::testing::Test {
 protected:
  void TearDown() override { std::remove(path_.c_str()); }

  std::variant<UpdateSettings, SettingsProblem> read(const std::string& text) {
    std::ofstream(path_, std::ios::binary) << text;
    return readUpdateSettings(path_);
  }

  // Every case uses this one fixed path, and each read overwrites what the previous one wrote.
  std::string path_ = ::testing::TempDir() + "software-update.ini";
};

TEST_F(UpdateSettingsFile, ReadsTheKeysWithTheirDefaults) {
  auto settings = read("[update]\nfeed-url = https://orvane.app/releases.xml\ncurrent-version = 1.4.2\n");
  ASSERT_TRUE(std::holds_alternative<UpdateSettings>(settings));
  EXPECT_EQ(std::get<UpdateSettings>(settings).feedUrl, "https://orvane.app/releases.xml");
  EXPECT_EQ(std::get<UpdateSettings>(settings).currentVersion, "1.4.2");
  EXPECT_EQ(std::get<UpdateSettings>(settings).checkInterval, std::chrono::hours(24));
  EXPECT_EQ(std::get<UpdateSettings>(settings).appName, "Orvane");

  struct Case {
    const char* interval;
    long long seconds;
  };
  // Traced through parseInterval: "0" stays 0 and turns checks off. "7200" is already within
  // range. "5" is raised to 3600. "99999999999" fits a long long and is lowered to 366 * 86400 =
  // 31622400.
  for (const auto& [interval, seconds] : {Case{"0", 0}, Case{"7200", 7200}, Case{"5", 3600},
                                          Case{"99999999999", 366LL * 86400}}) {
    SCOPED_TRACE(interval);
    settings = read(std::string("[update]\nfeed-url=http://127.0.0.1:1/f\ncurrent-version=2\ncheck-interval=") +
                    interval + "\napp-name=Orvane Beta\n");
    ASSERT_TRUE(std::holds_alternative<UpdateSettings>(settings));
    EXPECT_EQ(std::get<UpdateSettings>(settings).checkInterval.count(), seconds);
    EXPECT_EQ(std::get<UpdateSettings>(settings).appName, "Orvane Beta");
  }
}

TEST_F(UpdateSettingsFile, RefusesMissingOrUnusableSettings) {
  const std::string good = "feed-url=https://orvane.app/f\ncurrent-version=1.0\n";
  struct Case {
    std::string text;
    const char* problem;
  };
  // Plain http to a non-loopback host and the file: scheme both fail isAllowedFeedUrl. "latest"
  // fails isUsableVersion. "-5" fails the sign check. "60s" fails because parsing stops before the
  // 's'.
  const Case cases[] = {
      {"", "feed-url"},
      {"\x7f" "ELF\x02\x01\x01\x00junk\xff\xfe", "cannot be read"},
      {"[update]\ncurrent-version=1.0\n", "feed-url"},
      {"[other]\n" + good, "feed-url"},
      {"[update]\nfeed-url=http://orvane.app/f\ncurrent-version=1.0\n", "feed-url"},
      {"[update]\nfeed-url=file:///etc/passwd\ncurrent-version=1.0\n", "feed-url"},
      {"[update]\nfeed-url=https://orvane.app/f\n", "current-version"},
      {"[update]\nfeed-url=https://orvane.app/f\ncurrent-version=latest\n", "current-version"},
      {"[update]\n" + good + "check-interval=daily\n", "check-interval"},
      {"[update]\n" + good + "check-interval=-5\n", "check-interval"},
      {"[update]\n" + good + "check-interval=60s\n", "check-interval"},
      {"[update]\n" + good + "app-name=\n", "app-name"},
  };
  for (const auto& [text, problem] : cases) {
    SCOPED_TRACE(text);
    const auto settings = read(text);
    ASSERT_TRUE(std::holds_alternative<SettingsProblem>(settings));
    EXPECT_NE(std::get<SettingsProblem>(settings).reason.find(problem), std::string::npos)
        << std::get<SettingsProblem>(settings).reason;
    EXPECT_FALSE(std::get<SettingsProblem>(settings).missing);
  }
  // Loading a path that does not exist yields G_FILE_ERROR_NOENT, the only error that sets
  // missing.
  EXPECT_TRUE(std::get<SettingsProblem>(readUpdateSettings(path_ + ".absent")).missing);
}

}  // namespace
