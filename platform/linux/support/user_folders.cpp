// The user's XDG folders, read from the environment at each call.
#include "platform/linux/support/user_folders.h"

#include <glib.h>

namespace orvane::linux_support {

namespace {

/// The variable's value when it is an absolute path; empty otherwise.
std::string absolutePathIn(const char* variable) {
  const char* value = g_getenv(variable);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

std::string userFolderPath(UserFolder folder) {
  struct Rule {
    const char* variable;
    const char* underHome;
  };
  static constexpr Rule kRules[] = {
      {"XDG_CONFIG_HOME", "/.config"}, {"XDG_DATA_HOME", "/.local/share"}, {"XDG_CACHE_HOME", "/.cache"}};
  const Rule& rule = kRules[static_cast<int>(folder)];
  if (std::string path = absolutePathIn(rule.variable); !path.empty()) return path;
  return std::string(g_get_home_dir()) + rule.underHome;
}

std::string userRuntimeFolderPath() { return absolutePathIn("XDG_RUNTIME_DIR"); }

}  // namespace orvane::linux_support
