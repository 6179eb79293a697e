// Tests the reading of update settings: defaults, limits and refusals.
#include <gtest/gtest.h>

#include <map>

#include "update_framework/update_settings.h"

namespace orvane::update_framework {

namespace {

using Values = std::map<std::string, std::string, std::less<>>;

const SettingKeys kKeys{"feed-url", "current-version", "check-interval", "app-name"};

// Looks keys up in a map whose std::less<> comparator lets find take the string_view key directly.
std::variant<UpdateSettings, SettingsProblem> settingsOf(const Values& values) {
  return updateSettingsFrom(
      [&](std::string_view key) -> std::optional<std::string> {
        const auto found = values.find(key);
        if (found == values.end()) return std::nullopt;
        return found->second;
      },
      kKeys, "settings.ini");
}

TEST(UpdateSettingsFrom, ReadsTheKeysWithTheirDefaults) {
  // Only the two required keys are given, so the interval and name come from their defaults.
  auto settings = settingsOf({{"feed-url", "https://orvane.app/releases.xml"}, {"current-version", "1.4.2"}});
  ASSERT_TRUE(std::holds_alternative<UpdateSettings>(settings));
  EXPECT_EQ(std::get<UpdateSettings>(settings).feedUrl, "https://orvane.app/releases.xml");
  EXPECT_EQ(std::get<UpdateSettings>(settings).currentVersion, "1.4.2");
  EXPECT_EQ(std::get<UpdateSettings>(settings).checkInterval, std::chrono::hours(24));
  EXPECT_EQ(std::get<UpdateSettings>(settings).appName, "Orvane");

  struct Case {
    const char* interval;
    long long seconds;
  };
  for (const auto& [interval, seconds] :
       {Case{"0", 0}, Case{"7200", 7200}, Case{"5", 3600}, Case{"99999999999", 366LL * 86400}}) {
    SCOPED_TRACE(interval);
    // Plain http is allowed here because the host is a loopback address.
    settings = settingsOf({{"feed-url", "http://127.0.0.1:1/f"},
                           {"current-version", "2"},
                           {"check-interval", interval},
                           {"app-name", "Orvane Beta"}});
    ASSERT_TRUE(std::holds_alternative<UpdateSettings>(settings));
    EXPECT_EQ(std::get<UpdateSettings>(settings).checkInterval.count(), seconds);
    EXPECT_EQ(std::get<UpdateSettings>(settings).appName, "Orvane Beta");
  }
}

TEST(UpdateSettingsFrom, NamesTheKeyThatCannotBeUsed) {
  const Values good = {{"feed-url", "https://orvane.app/f"}, {"current-version", "1.0"}};
  // Copies the good values and replaces or adds a single key, so each case breaks one setting
  // only.
  const auto with = [&](const std::string& key, const std::string& value) {
    Values values = good;
    values[key] = value;
    return values;
  };
  struct Case {
    Values values;
    const char* problem;
  };
  // Keys are checked in the order feed URL, version, interval, name, and the first failure is
  // reported. That is why the empty map names feed-url.
  const Case cases[] = {
      {{}, "feed-url"},
      {{{"current-version", "1.0"}}, "feed-url"},
      {with("feed-url", "http://orvane.app/f"), "feed-url"},
      {with("feed-url", "file:///etc/passwd"), "feed-url"},
      {{{"feed-url", "https://orvane.app/f"}}, "current-version"},
      {with("current-version", "latest"), "current-version"},
      {with("check-interval", "daily"), "check-interval"},
      {with("check-interval", "-5"), "check-interval"},
      {with("check-interval", "60s"), "check-interval"},
      {with("check-interval", ""), "check-interval"},
      {with("app-name", ""), "app-name"},
      {with("app-name", "Orvane\u202e"), "app-name"},
      {with("app-name", "Orvane\nBeta"), "app-name"},
      {with("app-name", std::string(65, 'O')), "app-name"},
  };
  for (const auto& [values, problem] : cases) {
    SCOPED_TRACE(problem);
    const auto settings = settingsOf(values);
    ASSERT_TRUE(std::holds_alternative<SettingsProblem>(settings));
    // rfind with position 0 returns 0 only when the reason begins with the expected prefix.
    EXPECT_EQ(std::get<SettingsProblem>(settings).reason.rfind(std::string("settings.ini: ") + problem + " must be", 0),
              0u)
        << std::get<SettingsProblem>(settings).reason;
    // None of these problems means the host keeps no settings at all.
    EXPECT_FALSE(std::get<SettingsProblem>(settings).missing);
  }
}

}  // namespace

}  // namespace orvane::update_framework
