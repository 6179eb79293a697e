#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/geocoder.h"

using orvane::GeocodingError;
using orvane::Placemark;

/// Replies larger than this are not what a reverse lookup sends; they are refused.
inline constexpr std::size_t kMaxNominatimReplyBytes = 1 << 20;

/// {base}/reverse?format=jsonv2&lat=…&lon=…&addressdetails=1, coordinates in plain decimal
/// notation at full precision; trailing slashes of `base` are dropped.
std::string nominatimReverseURL(std::string_view base, double latitude, double longitude);

/// The placemark of a jsonv2 reverse reply: locality from address.city, town, village, hamlet or
/// municipality; sub-administrative area from county; administrative area from state; name from
/// name, else display_name. Empty values, values holding NUL and non-text values count as
/// missing. A body that is not UTF-8, not a JSON object, or a reply carrying "error" is a
/// geocoding error.
std::variant<std::vector<Placemark>, GeocodingError> placemarksFromNominatimReply(std::string_view body);
