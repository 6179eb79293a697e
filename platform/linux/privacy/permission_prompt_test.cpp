// Tests the prompt's answers and that nothing it started outlives it or the helper.
#include "platform/linux/privacy/permission_prompt.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/test_home.h"

namespace orvane::linux_privacy {

namespace {

const std::string& kHome = test_support::testHome();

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

// Each script leaves a process running and writes its id to $F before the prompt answers.
const std::string kAwaitPidFile = "\nwhile [ ! -s \"$F\" ]; do sleep 0.01; done\n";

pid_t leftProcess(const std::string& pidFile) { return std::stoi(readFile(pidFile)); }

TEST(PermissionPrompt, NothingThePromptStartedOutlivesIt) {
  const std::string pidFile = kHome + "/background";
  const std::pair<const char*, std::string> cases[] = {
      {"in the prompt's process group", "sleep 1000 & echo $! > \"$F\""},
      {"in a session of its own", "setsid sh -c 'echo $$ > \"$F\"; exec sleep 1000' &"},
      {"started by a child that has already exited", "(setsid sh -c 'echo $$ > \"$F\"; exec sleep 1000' &)"},
      {"child of a process in a session of its own", "setsid sh -c 'sleep 1000 & echo $! > \"$F\"; wait' &"},
  };
  for (const auto& [name, script] : cases) {
    SCOPED_TRACE(name);
    std::filesystem::remove(pidFile);
    EXPECT_EQ(describe(prompt("export F=" + pidFile + "\n" + script + kAwaitPidFile + "exit 1")), "refused");
    EXPECT_TRUE(processEnded(leftProcess(pidFile)));
  }
}

TEST(PermissionPrompt, NothingThePromptStartedOutlivesTheHelper) {
  const std::string pidFile = kHome + "/left-by-unanswered";
  std::filesystem::remove(pidFile);
  const pid_t helper = fork();
  ASSERT_GE(helper, 0);
  if (helper == 0) {
    // A helper that exits while its prompt, which never answers, has a process in a session of
    // its own.
    std::thread([&] {
      prompt("export F=" + pidFile + "\nsetsid sh -c 'echo $$ > \"$F\"; exec sleep 1000' &" + kAwaitPidFile +
             "exec sleep 1000");
    }).detach();
    for (int tries = 0; tries < 1000 && readFile(pidFile).empty(); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(helper, &status, 0), helper);
  EXPECT_TRUE(processEnded(leftProcess(pidFile)));
}

}  // namespace

}  // namespace orvane::linux_privacy
