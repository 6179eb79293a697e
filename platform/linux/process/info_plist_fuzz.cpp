// libFuzzer target: an information property list of any content and size.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <glib.h>

#include "platform/linux/process/info_plist.h"

using namespace orvane::linux_process;

namespace {

// Keys and values come out as UTF-8 without NUL, whatever went in.
void checkText(const std::string& text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto info = parseInfoPlist(std::string(reinterpret_cast<const char*>(data), size));
  if (!info) return 0;
  for (const auto& [key, value] : info->strings) {
    checkText(key);
    checkText(value);
  }
  for (const auto& [key, value] : info->booleans) checkText(key);
  return 0;
}
