// Finds the session bus that is there: only that one is used, since GLib would otherwise start one of
// its own through dbus-launch.
#include "platform/linux/support/session_bus.h"
#include "platform/linux/support/user_folders.h"

#include <sys/stat.h>

#include <glib.h>

namespace orvane::linux_support {

std::string sessionBusAddress() {
  if (const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  const std::string runtime = userRuntimeFolderPath();
  if (runtime.empty()) return "";
  const std::string socket = runtime + "/bus";
  struct stat info {};
  if (stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return "unix:path=" + socket;
  return "";
}

}  // namespace orvane::linux_support
