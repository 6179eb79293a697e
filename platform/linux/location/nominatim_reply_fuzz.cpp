// libFuzzer target: a reverse-geocoding reply body of any content and size.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <glib.h>

#include "platform/linux/location/nominatim_reply.h"

using namespace orvane;
using namespace orvane::linux_location;

namespace {

// A text that reaches a placemark or a message is never empty, and always UTF-8 without NUL.
void checkText(const std::string& text) {
  if (text.empty() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) std::abort();
}

void checkField(const std::optional<std::string>& field) {
  if (field) checkText(*field);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto outcome = placemarksFromNominatimReply(body);
  if (const auto* error = std::get_if<GeocodingError>(&outcome)) {
    checkText(error->message);
    return 0;
  }
  const auto& placemarks = std::get<std::vector<Placemark>>(outcome);
  if (placemarks.size() != 1) std::abort();
  for (const Placemark& placemark : placemarks) {
    checkField(placemark.locality);
    checkField(placemark.subAdministrativeArea);
    checkField(placemark.administrativeArea);
    checkField(placemark.name);
  }
  return 0;
}
