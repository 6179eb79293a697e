// A stand-in host for the updater's end-to-end tests.
//
// Like the host application, it loads libOrvaneUpdater by path, finds its two functions by name
// and calls them on the main thread while a GLib main loop runs.
//
//   updater_test_host LIBRARY
//
// Reads one command a line from standard input: "start" calls OrvaneUpdaterStart, "check" calls
// OrvaneUpdaterCheckNow; each call is acknowledged with "called NAME". The end of the input ends
// the loop, and the host prints "longest stall: N ms", the longest time its main loop went
// without running a 10 ms ticker beyond the tick itself.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <glib-unix.h>
#include <glib.h>

namespace orvane::updater_bridge {

namespace {

using Entry = void (*)();

constexpr gint64 kTickMicroseconds = 10000;

struct Host {
  Entry start = nullptr;
  Entry checkNow = nullptr;
  GMainLoop* loop = nullptr;
  std::string input;
  gint64 lastTick = 0;
  gint64 longestStall = 0;
};

gboolean onTick(gpointer data) {
  auto* host = static_cast<Host*>(data);
  const gint64 now = g_get_monotonic_time();
  host->longestStall = std::max(host->longestStall, now - host->lastTick - kTickMicroseconds);
  host->lastTick = now;
  return G_SOURCE_CONTINUE;
}

void runCommand(Host& host, const std::string& command) {
  if (command == "start") {
    host.start();
    std::printf("called OrvaneUpdaterStart\n");
  } else if (command == "check") {
    host.checkNow();
    std::printf("called OrvaneUpdaterCheckNow\n");
  } else if (!command.empty()) {
    std::printf("unknown command %s\n", command.c_str());
  }
  std::fflush(stdout);
}

gboolean onInput(gint fd, GIOCondition, gpointer data) {
  auto* host = static_cast<Host*>(data);
  char buffer[256];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got < 0 && errno == EAGAIN) return G_SOURCE_CONTINUE;
  if (got <= 0) {
    g_main_loop_quit(host->loop);
    return G_SOURCE_REMOVE;
  }
  host->input.append(buffer, static_cast<size_t>(got));
  for (size_t end; (end = host->input.find('\n')) != std::string::npos;) {
    const std::string line = host->input.substr(0, end);
    host->input.erase(0, end + 1);
    runCommand(*host, line);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

}  // namespace orvane::updater_bridge

using namespace orvane::updater_bridge;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: updater_test_host LIBRARY\n");
    return 2;
  }
  // Never closed: the library's updater lives as long as the process.
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "dlopen: %s\n", dlerror());
    return 2;
  }
  Host host;
  host.start = reinterpret_cast<Entry>(dlsym(library, "OrvaneUpdaterStart"));
  host.checkNow = reinterpret_cast<Entry>(dlsym(library, "OrvaneUpdaterCheckNow"));
  if (host.start == nullptr || host.checkNow == nullptr) {
    std::fprintf(stderr, "dlsym: %s\n", dlerror());
    return 2;
  }
  host.loop = g_main_loop_new(nullptr, FALSE);
  g_unix_set_fd_nonblocking(STDIN_FILENO, TRUE, nullptr);
  g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onInput, &host);
  host.lastTick = g_get_monotonic_time();
  g_timeout_add(kTickMicroseconds / 1000, onTick, &host);
  g_main_loop_run(host.loop);
  g_main_loop_unref(host.loop);
  std::printf("longest stall: %lld ms\n", static_cast<long long>(host.longestStall / 1000));
  return 0;
}
