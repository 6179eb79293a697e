// A Nominatim reverse lookup's URL, and its JSON reply read into placemarks.
#include "platform/linux/location/nominatim_reply.h"

#include <charconv>
#include <initializer_list>

#include <glib.h>
#include <nlohmann/json.hpp>

namespace orvane::linux_location {

namespace {

using nlohmann::json;

// Writes the shortest fixed-notation digits that read back as the same double, never an exponent:
// -0.00001 stays "-0.00001" rather than "1e-05", and 48.85661400000001 keeps every digit.
std::string decimal(double value) {
  char text[400];  // room for the longest fixed-notation double
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  // to_chars writes no terminator, so the string ends at result.ptr.
  return std::string(text, result.ptr);
}

// A non-empty string value; one holding NUL (escaped as \u0000) is no text, as a raw NUL makes
// the whole reply none.
std::optional<std::string> text(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  const auto& value = found->get_ref<const std::string&>();
  // An empty value or one holding an escaped NUL counts as absent, so the caller's fallback or
  // default takes over.
  if (value.empty() || value.find('\0') != std::string::npos) return std::nullopt;
  return value;
}

// Returns the first key, in the order given, whose value passes text(). For example,
// {"city":"","town":"Annecy"} with keys city then town yields "Annecy".
std::optional<std::string> firstText(const json& object, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (auto value = text(object, key)) return value;
  }
  return std::nullopt;
}

}  // namespace

std::string nominatimReverseURL(std::string_view base, double latitude, double longitude) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base) + "/reverse?format=jsonv2&lat=" + decimal(latitude) + "&lon=" + decimal(longitude) +
         "&addressdetails=1";
}

std::variant<std::vector<Placemark>, GeocodingError> placemarksFromNominatimReply(std::string_view body) {
  // Checks the whole body before parsing, so that non-UTF-8 text gets its own message; with an
  // explicit length, a raw NUL byte also fails this check.
  if (!g_utf8_validate(body.data(), static_cast<gssize>(body.size()), nullptr)) {
    return GeocodingError{"The geocoder's reply is not UTF-8 text."};
  }
  // With exceptions off, malformed JSON yields a discarded value instead of throwing, and the
  // is_object check below rejects it.
  const json reply = json::parse(body, nullptr, false);
  if (!reply.is_object()) return GeocodingError{"The geocoder's reply is not a JSON object."};
  // Any "error" key counts, whatever its value; its text is used only when it is usable text, else
  // the fixed message.
  if (reply.contains("error")) {
    return GeocodingError{text(reply, "error").value_or("The geocoder found no place here.")};
  }
  // Exactly one placemark is returned, even for {}; fields with no usable value stay nullopt.
  Placemark placemark;
  placemark.name = firstText(reply, {"name", "display_name"});
  const auto address = reply.find("address");
  if (address != reply.end() && address->is_object()) {
    placemark.locality = firstText(*address, {"city", "town", "village", "hamlet", "municipality"});
    placemark.subAdministrativeArea = text(*address, "county");
    placemark.administrativeArea = text(*address, "state");
  }
  return std::vector<Placemark>{placemark};
}

}  // namespace orvane::linux_location
