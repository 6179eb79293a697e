// Tests the Nominatim reply mapping and the reverse lookup URL.
#include "platform/linux/location/nominatim_reply.h"

#include <gtest/gtest.h>

namespace orvane::linux_location {

namespace {

using S = std::optional<std::string>;

// Each body puts a decoy "x" under a later candidate key, so a match proves the earlier key wins:
// city before town, town before village, village before hamlet, hamlet before municipality.
TEST(NominatimReply, MapsAddressFieldsToAPlacemark) {
  struct Case {
    const char* body;
    S locality, subAdministrativeArea, administrativeArea, name;
  };
  const Case cases[] = {
      {R"({"name":"Bellecour","display_name":"Place Bellecour, Lyon","address":{"city":"Lyon","town":"x",
          "county":"Rhône","state":"Auvergne-Rhône-Alpes"}})",
       "Lyon", "Rhône", "Auvergne-Rhône-Alpes", "Bellecour"},
      {R"({"address":{"town":"Annecy","village":"x"}})", "Annecy", {}, {}, {}},
      {R"({"address":{"village":"Yvoire","hamlet":"x"}})", "Yvoire", {}, {}, {}},
      {R"({"address":{"hamlet":"Le Bourg","municipality":"x"}})", "Le Bourg", {}, {}, {}},
      {R"({"address":{"municipality":"Chamonix"}})", "Chamonix", {}, {}, {}},
      // Empty and non-text values count as missing; the next candidate is taken.
      {R"({"name":"","display_name":"Mont Blanc, France","address":{"city":"","town":7,"village":"Les Houches",
          "state":null}})",
       "Les Houches",
       {},
       {},
       "Mont Blanc, France"},
      {R"({"display_name":"Atlantic Ocean","address":"not an object"})", {}, {}, {}, "Atlantic Ocean"},
      // An escaped NUL makes a value no text, as a raw one makes the reply no text.
      {R"({"name":"Bell\u0000ecour","display_name":"Lyon","address":{"city":"\u0000","town":"Lyon",
          "state":"A\u0000"}})",
       "Lyon",
       {},
       {},
       "Lyon"},
      {R"({})", {}, {}, {}, {}},
  };
  // SCOPED_TRACE prints the body with any failure, so the failing case can be told apart within
  // the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const auto outcome = placemarksFromNominatimReply(c.body);
    ASSERT_TRUE(std::holds_alternative<std::vector<Placemark>>(outcome));
    const auto& placemarks = std::get<std::vector<Placemark>>(outcome);
    ASSERT_EQ(placemarks.size(), 1u);
    EXPECT_EQ(placemarks[0].locality, c.locality);
    EXPECT_EQ(placemarks[0].subAdministrativeArea, c.subAdministrativeArea);
    EXPECT_EQ(placemarks[0].administrativeArea, c.administrativeArea);
    EXPECT_EQ(placemarks[0].name, c.name);
  }
}

// An "error" whose value is not text, or holds an escaped NUL, falls back to the default message.
// An array, a truncated object and an empty body all fail the object check. A Latin-1 byte (\xe9)
// and a raw NUL fail the UTF-8 check, which runs before parsing.
TEST(NominatimReply, AnythingElseIsAnError) {
  // The raw-NUL body is built with an explicit length of 14, since construction from a plain char
  // pointer would stop at the NUL.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"error":"Unable to geocode"})", "Unable to geocode"},
      {R"({"error":{"code":400}})", "The geocoder found no place here."},
      {R"({"error":"Unable\u0000"})", "The geocoder found no place here."},
      {"<html>busy</html>", "The geocoder's reply is not a JSON object."},
      {R"([{"address":{"city":"Lyon"}}])", "The geocoder's reply is not a JSON object."},
      {R"({"address":{"city":"Lyon"})", "The geocoder's reply is not a JSON object."},
      {"", "The geocoder's reply is not a JSON object."},
      {"{\"name\":\"Caf\xe9\"}", "The geocoder's reply is not UTF-8 text."},
      {std::string("{\"name\":\"a\0b\"}", 14), "The geocoder's reply is not UTF-8 text."},  // NUL is no text
  };
  for (const auto& [body, message] : cases) {
    SCOPED_TRACE(body);
    const auto outcome = placemarksFromNominatimReply(body);
    ASSERT_TRUE(std::holds_alternative<GeocodingError>(outcome));
    EXPECT_EQ(std::get<GeocodingError>(outcome).message, message);
  }
}

// The first call checks that the full round-trip digits survive. The second checks that doubled
// trailing slashes go, and that a tiny value is written as -0.00001 in fixed notation.
TEST(NominatimReply, ReverseURL) {
  EXPECT_EQ(nominatimReverseURL("http://127.0.0.1:8080", 48.85661400000001, 2.3522219),
            "http://127.0.0.1:8080/reverse?format=jsonv2&lat=48.85661400000001&lon=2.3522219&addressdetails=1");
  EXPECT_EQ(nominatimReverseURL("https://geo.example/nominatim//", -0.00001, -179.5),
            "https://geo.example/nominatim/reverse?format=jsonv2&lat=-0.00001&lon=-179.5&addressdetails=1");
}

}  // namespace

}  // namespace orvane::linux_location
