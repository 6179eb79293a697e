// Tests the reading of the update settings key file and of what may stand in its place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <string>

#include "platform/linux/support/posix_handles.h"
#include "platform/linux/update_framework/update_settings_keyfile.h"

using namespace orvane::linux_support;
using namespace orvane::update_framework;

namespace orvane::linux_update_framework {

namespace {

// Writes a given text to a temporary file and reads it back with the Linux key-file reader.
class UpdateSettingsFile : public ::testing::Test {
 protected:
  // Removes the file after each case, so a FIFO or folder from one case cannot remain for the
  // next.
  void TearDown() override { std::remove(path_.c_str()); }

  std::variant<UpdateSettings, SettingsProblem> read(const std::string& text) {
    // The temporary stream is flushed and closed at the end of this statement, so the whole text
    // is on disk before the read.
    std::ofstream(path_, std::ios::binary) << text;
    return readUpdateSettings(path_);
  }

  // One file per test process: ctest runs the cases of this fixture side by side.
  std::string path_ = ::testing::TempDir() + "software-update-" + std::to_string(getpid()) + ".ini";
};

TEST_F(UpdateSettingsFile, ReadsTheKeysWithTheirDefaults) {
  // With no check-interval and no app-name in the file, the defaults must appear: 86400 seconds,
  // which equals 24 hours, and the default name.
  auto settings = read("[update]\nfeed-url = https://orvane.app/releases.xml\ncurrent-version = 1.4.2\n");
  ASSERT_TRUE(std::holds_alternative<UpdateSettings>(settings));
  EXPECT_EQ(std::get<UpdateSettings>(settings).feedUrl, "https://orvane.app/releases.xml");
  EXPECT_EQ(std::get<UpdateSettings>(settings).currentVersion, "1.4.2");
  EXPECT_EQ(std::get<UpdateSettings>(settings).checkInterval, std::chrono::hours(24));
  EXPECT_EQ(std::get<UpdateSettings>(settings).appName, "Orvane");

  settings = read(
      "[update]\nfeed-url=http://127.0.0.1:1/f\ncurrent-version=2\ncheck-interval=7200\n"
      "app-name=Orvane Beta\n");
  ASSERT_TRUE(std::holds_alternative<UpdateSettings>(settings));
  EXPECT_EQ(std::get<UpdateSettings>(settings).checkInterval.count(), 7200);
  EXPECT_EQ(std::get<UpdateSettings>(settings).appName, "Orvane Beta");
}

TEST_F(UpdateSettingsFile, RefusesMissingOrUnusableSettings) {
  const std::string good = "feed-url=https://orvane.app/f\ncurrent-version=1.0\n";
  struct Case {
    std::string text;
    const char* problem;
  };
  // Each case pairs a text with a fragment its reason must contain. Empty text has no [update]
  // group, so feed-url is reported. The binary bytes fail to load as a key file. Keys under
  // [other] are not seen. The comment line of 64 KiB of 'x' pushes the file over the size limit,
  // so the reason comes from unreadable's size check.
  const Case cases[] = {
      {"", "feed-url"},
      {"\x7f"
       "ELF\x02\x01\x01\x00junk\xff\xfe",
       "cannot be read"},
      {"[update]\ncurrent-version=1.0\n", "feed-url"},
      {"[other]\n" + good, "feed-url"},
      {"[update]\nfeed-url=https://orvane.app/f\n", "current-version"},
      {"[update]\n" + good + "check-interval=daily\n", "check-interval"},
      {"[update]\n" + good + "app-name=\n", "app-name"},
      {"[update]\n" + good + "#" + std::string(64 * 1024, 'x') + "\n", "larger than"},
  };
  for (const auto& [text, problem] : cases) {
    SCOPED_TRACE(text.substr(0, 80));
    const auto settings = read(text);
    ASSERT_TRUE(std::holds_alternative<SettingsProblem>(settings));
    EXPECT_NE(std::get<SettingsProblem>(settings).reason.find(problem), std::string::npos)
        << std::get<SettingsProblem>(settings).reason;
    // The file exists in every one of these cases, so none may be reported as missing.
    EXPECT_FALSE(std::get<SettingsProblem>(settings).missing);
  }
  // stat fails with ENOENT on a path that was never created, which is the only way to get missing.
  EXPECT_TRUE(std::get<SettingsProblem>(readUpdateSettings(path_ + ".absent")).missing);
}

TEST_F(UpdateSettingsFile, NeitherAFifoNorAFolderHoldsUpTheHost) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "folder");
    ASSERT_EQ(fifo ? ::mkfifo(path_.c_str(), 0600) : ::mkdir(path_.c_str(), 0700), 0);
    // The read runs on another thread, so a read that blocks shows up as a timeout instead of
    // hanging the test.
    auto settings = std::async(std::launch::async, [&] { return readUpdateSettings(path_); });
    if (settings.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
      ADD_FAILURE() << "the read waits for a writer";
      // Opening the write end of the FIFO releases a reader blocked in open. Closing it at once
      // gives that reader end of file, so get() below can return.
      const UniqueFd writer(::open(path_.c_str(), O_WRONLY | O_NONBLOCK));  // lets it go on
    }
    const auto read = settings.get();
    ASSERT_TRUE(std::holds_alternative<SettingsProblem>(read));
    // Both a FIFO and a folder must be turned away by unreadable's S_ISREG check.
    EXPECT_NE(std::get<SettingsProblem>(read).reason.find("not a regular file"), std::string::npos)
        << std::get<SettingsProblem>(read).reason;
    EXPECT_FALSE(std::get<SettingsProblem>(read).missing);
    // Deletes the FIFO or the empty folder, so the next pass can create the other kind at the same
    // path.
    ASSERT_EQ(::remove(path_.c_str()), 0);
  }
}

}  // namespace

}  // namespace orvane::linux_update_framework
