// Runs the permission prompt program under a supervisor that ends it with the helper.
//
// The permission prompt runs as a child of a small supervisor process:
//
//   helper thread ──fork──► supervisor ──fork──► prompt program (its own process group)
//
// The supervisor asks for SIGTERM when the thread that forked it dies (PR_SET_PDEATHSIG follows
// the forking thread, not the process, which is why that thread stays blocked in waitpid for as
// long as the prompt runs). However the helper ends, an exit() with this thread still waiting or
// a SIGKILL from the host, the supervisor then ends the prompt with everything it started. It is
// a child subreaper: a descendant that leaves the prompt's process group or session (setsid) and
// loses its parent is adopted by the supervisor instead of init, so the supervisor's own children
// are, in the end, every descendant still running. Between fork and exec only async-signal-safe
// calls are made: every allocation happens before the first fork.
#include "platform/linux/privacy/permission_prompt.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include <glib.h>

#include "platform/linux/process/settings.h"
#include "platform/linux/support/glib_handles.h"
#include "platform/linux/support/posix_handles.h"

using namespace orvane::linux_support;
using namespace orvane::linux_process;

namespace orvane::linux_privacy {

namespace {

// Exit statuses of the supervisor, which passes on the prompt's answer.
constexpr int kSupervisorAllowed = 0;
constexpr int kSupervisorRefused = 1;
constexpr int kSupervisorDismissed = 2;

// zenity leaves with 1 for its cancel button, a closed window and a display it cannot open alike.
// Its cancel button is given a status of its own, so that only that button counts as a refusal.
constexpr int kZenityRefused = 10;
constexpr int kZenityEscaped = 11;

// The program and its words, resolved before any fork.
struct PromptCommand {
  std::string program;  // as configured or named, for messages
  std::string path;     // absolute or relative path to execute; empty when not found
  std::vector<std::string> words;
  int refusedStatus = 1;                      // the exit status that means "refused"
  std::vector<std::string> environment = {};  // set for the program, over the helper's own
};

std::string resolveProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const GCharPtr found(g_find_program_in_path(program.c_str()));
  return found ? std::string(found.get()) : std::string();
}

bool displayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

std::optional<PromptCommand> promptCommand(const std::string& service, const std::string& bundleId,
                                           const std::string& appName, const std::string& message) {
  if (auto configured = platformSetting("privacy", "prompt"); configured && !configured->empty()) {
    return PromptCommand{*configured, resolveProgram(*configured), {*configured, service, bundleId, appName, message}};
  }
  if (!displayAvailable()) return std::nullopt;
  const std::string text = appName + " would like to access your " + service + ".\n\n" + message;
  return PromptCommand{
      "zenity",
      resolveProgram("zenity"),
      {"zenity", "--question", "--no-markup", "--title=" + appName, "--text=" + text, "--ok-label=Allow",
       "--cancel-label=Don\u2019t Allow"},
      kZenityRefused,
      {"ZENITY_CANCEL=" + std::to_string(kZenityRefused), "ZENITY_ESC=" + std::to_string(kZenityEscaped)}};
}

// The helper's environment with `overrides` (NAME=value) replacing or adding entries; built
// before any fork.
std::vector<std::string> environmentWith(const std::vector<std::string>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const std::string& override : overrides)
      replaced = replaced || override.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) entries.push_back(text);
  }
  entries.insert(entries.end(), overrides.begin(), overrides.end());
  return entries;
}

void writeErrno(int fd, int error) { [[maybe_unused]] const ssize_t written = write(fd, &error, sizeof error); }

// In the prompt process: its own process group, standard streams on /dev/null (whatever it prints
// must never reach the helper's output), default signal handling, then the program.
[[noreturn]] void execPrompt(const char* path, char* const argv[], char* const envp[], int devNull, int errorPipe) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (int fd = 0; fd < 3; ++fd) dup2(devNull, fd);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) std::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(path, argv, envp);
  writeErrno(errorPipe, errno);
  _exit(127);
}

// Sends SIGKILL to every child of this (single-threaded) process, read from /proc without
// allocating; false when the list cannot be read.
bool killChildren() {
  const UniqueFd list(open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC));
  if (!list.valid()) return false;
  char buffer[512];
  pid_t pid = 0;
  ssize_t got;
  while ((got = read(list.get(), buffer, sizeof buffer)) > 0) {
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] >= '0' && buffer[i] <= '9') {
        pid = pid * 10 + (buffer[i] - '0');
      } else {
        if (pid > 0) kill(pid, SIGKILL);
        pid = 0;
      }
    }
  }
  if (pid > 0) kill(pid, SIGKILL);
  return got == 0;
}

// Reaps every child that has ended, noting the prompt's status when it is one of them.
void reapEnded(pid_t prompt, bool& promptEnded, int& promptStatus) {
  int status = 0;
  pid_t reaped;
  while ((reaped = waitpid(-1, &status, WNOHANG)) > 0) {
    if (reaped == prompt) {
      promptEnded = true;
      promptStatus = status;
    }
  }
}

// Ends the prompt's process group and every descendant: each round kills the children, whose
// own orphans are adopted in turn, until none is left (bounded, should one never die).
void endDescendants(pid_t prompt) {
  kill(-prompt, SIGKILL);
  const timespec pause{0, 10'000'000};
  for (int round = 0; round < 300; ++round) {
    const bool listed = killChildren();
    pid_t reaped;
    while ((reaped = waitpid(-1, nullptr, WNOHANG)) > 0) {
    }
    if ((reaped < 0 && errno == ECHILD) || !listed) return;
    nanosleep(&pause, nullptr);
  }
}

// In the supervisor: start the prompt, then wait for either its end or the helper's.
[[noreturn]] void supervise(pid_t helper, const char* path, char* const argv[], char* const envp[], int refusedStatus,
                            int devNull, int errorPipe) {
  sigset_t waited;
  sigemptyset(&waited);
  for (int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&waited, sig);
  sigprocmask(SIG_BLOCK, &waited, nullptr);
  // SIGCHLD must not be ignored, or the prompt would be reaped behind our back.
  std::signal(SIGCHLD, SIG_DFL);
  if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != helper || prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    _exit(kSupervisorDismissed);
  }

  const pid_t prompt = fork();
  if (prompt < 0) {
    writeErrno(errorPipe, errno);
    _exit(kSupervisorDismissed);
  }
  if (prompt == 0) execPrompt(path, argv, envp, devNull, errorPipe);
  setpgid(prompt, prompt);      // also here, so the group exists before anyone signals it
  UniqueFd(errorPipe).reset();  // only the prompt reports through it

  bool promptEnded = false;
  int status = 0;
  for (;;) {
    int sig = 0;
    if (sigwait(&waited, &sig) != 0) continue;
    if (sig != SIGCHLD) {
      // The helper has ended (or we were asked to stop): end the prompt with everything it started.
      endDescendants(prompt);
      _exit(kSupervisorDismissed);
    }
    // Adopted orphans that end are reaped as they go.
    reapEnded(prompt, promptEnded, status);
    if (!promptEnded) continue;
    // The prompt has answered; anything it left running goes too.
    endDescendants(prompt);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) _exit(kSupervisorAllowed);
    if (WIFEXITED(status) && WEXITSTATUS(status) == refusedStatus) _exit(kSupervisorRefused);
    _exit(kSupervisorDismissed);
  }
}

PromptResult failedToStart(const std::string& program, int error) {
  return prompt::FailedToStart{"The permission prompt program " + program +
                               " could not be started: " + std::strerror(error)};
}

// A helper started with SIGCHLD ignored would have its children reaped by the kernel, and the
// prompt's answer would be lost with the supervisor's exit status.
void keepChildStatuses() {
  struct sigaction current {};
  if (sigaction(SIGCHLD, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
    std::signal(SIGCHLD, SIG_DFL);
  }
}

}  // namespace

PromptResult runPermissionPrompt(const std::string& service, const std::string& bundleId, const std::string& appName,
                                 const std::string& message) {
  const std::optional<PromptCommand> command = promptCommand(service, bundleId, appName, message);
  if (!command) return prompt::Unavailable{};
  keepChildStatuses();
  if (command->path.empty()) return failedToStart(command->program, ENOENT);

  std::vector<char*> argv;
  std::vector<std::string> words = command->words;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string path = command->path;
  std::vector<std::string> environment = environmentWith(command->environment);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  UniqueFd devNull(open("/dev/null", O_RDWR | O_CLOEXEC));
  int pipeEnds[2];
  if (!devNull.valid() || pipe2(pipeEnds, O_CLOEXEC) != 0) return failedToStart(command->program, errno);
  UniqueFd readEnd(pipeEnds[0]);
  UniqueFd writeEnd(pipeEnds[1]);

  const pid_t helper = getpid();
  const pid_t supervisor = fork();
  if (supervisor < 0) return failedToStart(command->program, errno);
  if (supervisor == 0) {
    supervise(helper, path.c_str(), argv.data(), envp.data(), command->refusedStatus, devNull.get(), writeEnd.get());
  }
  writeEnd.reset();

  // Either the exec succeeds and the pipe closes empty, or the child reports why it failed.
  int startError = 0;
  ssize_t got;
  do {
    got = read(readEnd.get(), &startError, sizeof startError);
  } while (got < 0 && errno == EINTR);

  int status = 0;
  pid_t reaped;
  do {
    reaped = waitpid(supervisor, &status, 0);
  } while (reaped < 0 && errno == EINTR);

  if (got == static_cast<ssize_t>(sizeof startError)) return failedToStart(command->program, startError);
  if (reaped != supervisor || !WIFEXITED(status)) return prompt::Dismissed{};
  switch (WEXITSTATUS(status)) {
    case kSupervisorAllowed: return prompt::Allowed{};
    case kSupervisorRefused: return prompt::Refused{};
    default: return prompt::Dismissed{};
  }
}

}  // namespace orvane::linux_privacy
