#pragma once

// Test support: points the XDG folders at a private temporary home, once per test process. Call
// it from a namespace-scope initializer so that it runs before GLib first reads the folders.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace orvane::test_support {

inline const std::string& testHome() {
  // Never destroyed: the clean-up at exit still needs it.
  static const std::string& home = *new std::string([] {
    char pattern[] = "/tmp/orvane-test-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    for (const char* name : {"data", "config", "cache"}) std::filesystem::create_directory(dir + "/" + name);
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    std::atexit([] { std::filesystem::remove_all(testHome()); });
    return dir;
  }());
  return home;
}

}  // namespace orvane::test_support
