// Tests the privacy records' writes: what they keep, what they refuse, concurrent writers.
#include "platform/linux/privacy/privacy_grants.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/deadline.h"
#include "platform/linux/support/posix_handles.h"
#include "tests/support/test_home.h"

using namespace orvane::linux_support;

namespace orvane::linux_privacy {

namespace {

// Every file these tests make or plant (records, dotfiles, planted) lies under this folder.
const std::string& kHome = test_support::testHome();

// A missing file reads as an empty string, so the planted-lock check passes both when the target
// is absent and when it is still empty.
std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Truncates, so each case starts from exactly this text.
void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Without throwing, for a path that may be a loop of links.
bool regularFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// Each test starts with no records folder at all, hence no records file and no lock file.
class PrivacyGrantsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Never the user's own records.
    ASSERT_EQ(privacyRecordsPath().rfind(kHome, 0), 0u) << privacyRecordsPath();
    std::filesystem::remove_all(folder());
  }
  static std::string path() { return privacyRecordsPath(); }
  static std::string folder() { return std::filesystem::path(path()).parent_path(); }
};

TEST_F(PrivacyGrantsTest, SetKeepsEveryOtherEntryAndComment) {
  std::filesystem::create_directories(folder());
  // Two groups and a comment line: the write must keep the comment, the other key of app.one and
  // all of app.two.
  writeFile(path(), "# kept by hand\n[app.one]\ncalendar=denied\nlocation=authorized\n\n[app.two]\ncalendar=full\n");
  EXPECT_EQ(writePrivacyGrant("app.one", "calendar", "full"), std::nullopt);
  EXPECT_EQ(writePrivacyGrant("app.three", "location", "denied"), std::nullopt);

  EXPECT_EQ(readPrivacyGrant("app.one", "calendar"), "full");
  EXPECT_EQ(readPrivacyGrant("app.one", "location"), "authorized");
  EXPECT_EQ(readPrivacyGrant("app.two", "calendar"), "full");
  EXPECT_EQ(readPrivacyGrant("app.three", "location"), "denied");
  // The comment survives because loading keeps comments when it reads the file before a write.
  EXPECT_NE(readFile(path()).find("# kept by hand"), std::string::npos);
  // No temporary file is left beside the records.
  for (const auto& entry : std::filesystem::directory_iterator(folder())) {
    // The lock file stays after a write; only a leftover temporary would fail here.
    const std::string name = entry.path().filename();
    EXPECT_TRUE(name == "privacy.ini" || name == "privacy.ini.lock") << name;
  }
}

TEST_F(PrivacyGrantsTest, ResetRemovesOnlyThatEntry) {
  // Resetting in a folder without records creates nothing.
  EXPECT_EQ(writePrivacyGrant("app.one", "calendar", std::nullopt), std::nullopt);
  // Only the records file is checked: the lock file is opened, and so made, before the missing key
  // makes the write return early.
  EXPECT_FALSE(std::filesystem::exists(path()));

  ASSERT_EQ(writePrivacyGrant("app.one", "calendar", "full"), std::nullopt);
  // Values are checked only for forbidden characters, so a number such as "3" is stored as given.
  ASSERT_EQ(writePrivacyGrant("app.one", "location", "3"), std::nullopt);
  ASSERT_EQ(writePrivacyGrant("app.two", "calendar", "write-only"), std::nullopt);
  EXPECT_EQ(writePrivacyGrant("app.one", "calendar", std::nullopt), std::nullopt);
  EXPECT_EQ(readPrivacyGrant("app.one", "calendar"), std::nullopt);
  EXPECT_EQ(readPrivacyGrant("app.one", "location"), "3");
  EXPECT_EQ(readPrivacyGrant("app.two", "calendar"), "write-only");

  // The last entry of a group takes the group with it.
  EXPECT_EQ(writePrivacyGrant("app.two", "calendar", std::nullopt), std::nullopt);
  // The group header is gone too, not just its last key.
  EXPECT_EQ(readFile(path()).find("app.two"), std::string::npos);
}

TEST_F(PrivacyGrantsTest, WritesThroughALinkedRecordsFile) {
  namespace fs = std::filesystem;
  const std::string elsewhere = kHome + "/dotfiles";
  const std::string target = elsewhere + "/privacy.ini";
  struct Case {
    const char* name;
    std::function<void()> link;
    // False for the case whose link points at a file not yet made.
    bool targetExists = true;
  };
  const Case cases[] = {
      {"relative link", [&] { fs::create_symlink("../../dotfiles/privacy.ini", path()); }},
      {"absolute link", [&] { fs::create_symlink(target, path()); }},
      {"link to a link",
       [&] {
         // A relative link is resolved against its own folder, so "privacy.ini" here names the
         // target beside it: two hops in all.
         fs::create_symlink("privacy.ini", elsewhere + "/records");
         fs::create_symlink(elsewhere + "/records", path());
       }},
      {"link to a file not made yet", [&] { fs::create_symlink(target, path()); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rebuilds both folders from nothing so one case's links or files cannot leak into
    // the next.
    fs::remove_all(folder());
    fs::remove_all(elsewhere);
    fs::create_directories(folder());
    fs::create_directories(elsewhere);
    if (c.targetExists) writeFile(target, "[app.one]\nlocation=denied\n");
    c.link();
    ASSERT_EQ(writePrivacyGrant("app.one", "calendar", "full"), std::nullopt);
    // The rename replaced the link's target, not the link itself.
    EXPECT_TRUE(fs::is_symlink(path()));
    EXPECT_EQ(readPrivacyGrant("app.one", "calendar"), "full");
    // With no earlier target, location was never set and stays undetermined.
    EXPECT_EQ(readPrivacyGrant("app.one", "location"),
              c.targetExists ? std::optional<std::string>("denied") : std::nullopt);
    EXPECT_NE(readFile(target).find("calendar=full"), std::string::npos);
    // The temporary file was made beside the target, and none is left anywhere.
    for (const std::string& dir : {folder(), elsewhere}) {
      for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        // The temporary is made beside the target, so it would land in the dotfiles folder; the
        // lock stays beside the link's own name, and "records" is the intermediate link of the
        // third case.
        EXPECT_TRUE(name == "privacy.ini" || name == "privacy.ini.lock" || name == "records") << name;
      }
    }
  }
}

// Six writers each make 25 read-modify-replace writes of their own group; without the lock, one
// writer could load before another renames and drop that writer's entry.
TEST_F(PrivacyGrantsTest, ConcurrentWritersLoseNothing) {
  constexpr std::size_t kWriters = 6;
  constexpr int kEntries = 25;
  std::vector<std::thread> writers;
  std::vector<std::string> failures(kWriters);
  for (std::size_t w = 0; w < kWriters; ++w) {
    writers.emplace_back([w, &failures] {
      for (int e = 0; e < kEntries; ++e) {
        const std::string bundle = "app.writer" + std::to_string(w);
        // A failing writer keeps only its last message; empty means every write succeeded.
        if (auto error = writePrivacyGrant(bundle, "service" + std::to_string(e), std::to_string(e))) {
          failures[w] = *error;
        }
      }
    });
  }
  for (auto& writer : writers) writer.join();
  for (std::size_t w = 0; w < kWriters; ++w) {
    EXPECT_EQ(failures[w], "");
    for (int e = 0; e < kEntries; ++e) {
      EXPECT_EQ(readPrivacyGrant("app.writer" + std::to_string(w), "service" + std::to_string(e)), std::to_string(e))
          << w << "/" << e;
    }
  }
}

TEST_F(PrivacyGrantsTest, RefusesWhatItCannotWriteSafely) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string bundle = "app.one";
    std::string service = "calendar";
    std::optional<std::string> value = "full";
    // Each case sets this; an empty text would match any message.
    const char* mentions = "";
  };
  // The unclosed group header makes the file fail to parse, both for a set and for a reset.
  const std::string malformed = "[app.one\ncalendar=denied\n";
  // The name cases are refused before any file is touched, so they prepare nothing; the too-large
  // file is 2 MiB against a 1 MiB limit; the self-pointing link is refused after the maximum
  // number of hops.
  const Case cases[] = {
      {"records file is a folder", [] { std::filesystem::create_directories(path()); }, "app.one", "calendar", "full",
       "not a regular file"},
      {"records file is malformed", [&] { writeFile(path(), malformed); }, "app.one", "calendar", "full",
       "fix or remove"},
      {"records file is malformed, reset", [&] { writeFile(path(), malformed); }, "app.one", "calendar", std::nullopt,
       "fix or remove"},
      {"records file is too large", [] { writeFile(path(), "[a]\nb=" + std::string(2 << 20, 'x') + "\n"); }, "app.one",
       "calendar", "full", "too large"},
      {"bundle identifier with a bracket", [] {}, "app]one", "calendar", "full", "bundle identifier"},
      {"empty bundle identifier", [] {}, "", "calendar", "full", "bundle identifier"},
      {"service with a space", [] {}, "app.one", "cal endar", "full", "service"},
      {"value with a line feed", [] {}, "app.one", "calendar", "full\n[app.two]", "permission value"},
      {"lock file is a link to nowhere", [] { std::filesystem::create_symlink(kHome + "/planted", path() + ".lock"); },
       "app.one", "calendar", "full", "symbolic link"},
      {"lock file is a link to a file",
       [] {
         writeFile(kHome + "/planted", "");
         std::filesystem::create_symlink(kHome + "/planted", path() + ".lock");
       },
       "app.one", "calendar", "full", "symbolic link"},
      {"records file is a loop of links", [] { std::filesystem::create_symlink("privacy.ini", path()); }, "app.one",
       "calendar", "full", "links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder());
    // A planted file left by an earlier case would make the check below meaningless.
    std::filesystem::remove(kHome + "/planted");
    std::filesystem::create_directories(folder());
    c.prepare();
    // A folder or a loop of links at the records path has no text to compare, hence the empty
    // snapshot.
    const std::string before = regularFile(path()) ? readFile(path()) : "";
    const auto error = writePrivacyGrant(c.bundle, c.service, c.value);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(c.mentions), std::string::npos) << *error;
    // Whatever the refusal, a records file that is there must be byte for byte as before.
    if (regularFile(path())) {
      EXPECT_EQ(readFile(path()), before);
    }
    // A link planted at the lock is neither followed nor given a target.
    EXPECT_EQ(readFile(kHome + "/planted"), "");
  }
}

TEST_F(PrivacyGrantsTest, GivesUpOnALockThatIsNeverReleased) {
  std::filesystem::create_directories(folder());
  // flock locks belong to the open file, so this separate open conflicts with the writer's own
  // lock even within one process.
  UniqueFd held(open((path() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(held.valid());
  ASSERT_EQ(flock(held.get(), LOCK_EX), 0);
  const auto start = DeadlineClock::now();
  const auto error = writePrivacyGrant("app.one", "calendar", "full");
  const auto took = DeadlineClock::now() - start;
  held.reset();
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("locked"), std::string::npos) << *error;
  // The writer waits five seconds; ten leaves room for a slow machine while still proving it did
  // not wait forever.
  EXPECT_LT(took, std::chrono::seconds(10));
  // The lock is tried before anything is read or written, so no records file appears.
  EXPECT_FALSE(std::filesystem::exists(path()));
}

}  // namespace

}  // namespace orvane::linux_privacy
