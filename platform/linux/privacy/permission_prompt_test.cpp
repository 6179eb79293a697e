#include "platform/linux/privacy/permission_prompt.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/test_home.h"

namespace {

const std::string& kHome = testHome();

// The configured prompt records its first words and runs MESSAGE as its script, so each case
// says in its message how the prompt behaves.
const bool kPromptConfigured = [] {
  const std::string script = kHome + "/prompt";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" \"$2\" \"$3\" > \"$(dirname \"$0\")/words\"\n"
                           "exec /bin/sh -c \"$4\"\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  std::filesystem::create_directories(kHome + "/config/orvane");
  std::ofstream(kHome + "/config/orvane/platform.ini") << "[privacy]\nprompt = " << script << "\n";
  return true;
}();

std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string describe(const PromptResult& result) {
  if (std::holds_alternative<prompt::Allowed>(result)) return "allowed";
  if (std::holds_alternative<prompt::Refused>(result)) return "refused";
  if (std::holds_alternative<prompt::Dismissed>(result)) return "dismissed";
  if (std::holds_alternative<prompt::Unavailable>(result)) return "unavailable";
  return "failed: " + std::get<prompt::FailedToStart>(result).message;
}

PromptResult prompt(const std::string& script) {
  return runPermissionPrompt("calendar", "app.orvane.Test", "Orvane", script);
}

// Gone, or a zombie waiting for whoever adopted it.
bool processEnded(pid_t pid) {
  for (int tries = 0; tries < 200; ++tries) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (stat.empty() || close == std::string::npos || stat.substr(close + 2, 1) == "Z") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(PermissionPrompt, ExitStatusIsTheAnswer) {
  const std::pair<const char*, const char*> cases[] = {
      {"exit 0", "allowed"},
      {"exit 1", "refused"},
      {"exit 2", "dismissed"},
      {"exit 255", "dismissed"},
      {"kill -SEGV $$", "dismissed"},
      {"kill -KILL $$", "dismissed"},
      // Far more output than a pipe holds, on both streams: it goes nowhere and blocks nothing.
      {"head -c 300000 /dev/urandom; head -c 300000 /dev/urandom >&2; exit 0", "allowed"},
      {"read answer; exit 1", "refused"},  // standard input is empty, never the helper's
  };
  for (const auto& [script, expected] : cases) {
    SCOPED_TRACE(script);
    EXPECT_EQ(describe(prompt(script)), expected);
  }
}

TEST(PermissionPrompt, WordsReachTheProgramUnchanged) {
  const std::string appName = "Or$(echo vane) 'q' \"dq\" \\ *";
  EXPECT_EQ(describe(runPermissionPrompt("location", "app.orvane.Test", appName, "exit 0")), "allowed");
  EXPECT_EQ(readFile(kHome + "/words"), "location\napp.orvane.Test\n" + appName + "\n");
}

TEST(PermissionPrompt, NothingThePromptStartedOutlivesIt) {
  const std::string pidFile = kHome + "/background";
  EXPECT_EQ(describe(prompt("sleep 60 & echo $! > " + pidFile + "; exit 1")), "refused");
  const pid_t background = std::stoi(readFile(pidFile));
  EXPECT_TRUE(processEnded(background));
}

}  // namespace
