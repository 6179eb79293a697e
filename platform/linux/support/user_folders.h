#pragma once

#include <string>

namespace orvane::linux_support {

// The user's folders under the XDG base directory rules. Every path the Linux back ends derive
// from an XDG_* variable comes from here.

enum class UserFolder {
  config,  // $XDG_CONFIG_HOME, else ~/.config
  data,    // $XDG_DATA_HOME, else ~/.local/share
  cache,   // $XDG_CACHE_HOME, else ~/.cache
};

/// The folder's path: its variable when that holds an absolute path, else the default under the
/// home folder. A relative value is ignored, as the rules ask: it would name a different folder
/// from each working folder the program is started in.
std::string userFolderPath(UserFolder folder);

/// $XDG_RUNTIME_DIR when it holds an absolute path; empty otherwise (there is no default).
std::string userRuntimeFolderPath();

}  // namespace orvane::linux_support
