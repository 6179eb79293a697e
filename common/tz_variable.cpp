// The TZ variable read as ICU reads it, and its zone made the process's default.
#include "common/tz_variable.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "common/calendar_arithmetic.h"

namespace orvane::common {

namespace {

// ICU's names that are abbreviations elsewhere (Foundation's abbreviation table among them), and
// the zones ICU gives them, by names that are nobody's abbreviation. CET, EET, MET and WET name
// the zones whose rules they share (the links of the time zone database since 2024b). A Linux
// test holds each pair to ICU's offsets since 1997.
constexpr std::pair<std::string_view, std::string_view> kICUAbbreviations[] = {
    {"ACT", "Australia/Darwin"},
    {"AET", "Australia/Sydney"},
    {"AGT", "America/Argentina/Buenos_Aires"},
    {"ART", "Africa/Cairo"},
    {"AST", "America/Anchorage"},
    {"BET", "America/Sao_Paulo"},
    {"BST", "Asia/Dhaka"},
    {"CAT", "Africa/Maputo"},
    {"CET", "Europe/Brussels"},
    {"CNT", "America/St_Johns"},
    {"CST", "America/Chicago"},
    {"CTT", "Asia/Shanghai"},
    {"EAT", "Africa/Nairobi"},
    {"ECT", "Europe/Paris"},
    {"EET", "Europe/Athens"},
    {"EST", "Etc/GMT+5"},
    {"GMT", "Etc/GMT"},
    {"HST", "Etc/GMT+10"},
    {"IET", "America/Indiana/Indianapolis"},
    {"IST", "Asia/Kolkata"},
    {"JST", "Asia/Tokyo"},
    {"MET", "Europe/Brussels"},
    {"MIT", "Pacific/Apia"},
    {"MST", "Etc/GMT+7"},
    {"NET", "Asia/Yerevan"},
    {"NST", "Pacific/Auckland"},
    {"PLT", "Asia/Karachi"},
    {"PNT", "America/Phoenix"},
    {"PRT", "America/Puerto_Rico"},
    {"PST", "America/Los_Angeles"},
    {"SST", "Pacific/Guadalcanal"},
    {"UCT", "Etc/UTC"},
    {"UTC", "Etc/UTC"},
    {"VST", "Asia/Ho_Chi_Minh"},
    {"WET", "Europe/Lisbon"},
};

// The four rule-named zones of the database, which ICU takes although they hold digits.
constexpr std::string_view kRuleNamedZones[] = {"EST5EDT", "CST6CDT", "MST7MDT", "PST8PDT"};

}  // namespace

std::optional<std::string> zoneNamedByTZ(std::string_view value) {
  if (value.starts_with(':')) value.remove_prefix(1);
  constexpr std::string_view kZoneFolder = "/zoneinfo/";
  if (const std::size_t folder = value.rfind(kZoneFolder); value.starts_with('/') && folder != std::string_view::npos) {
    value.remove_prefix(folder + kZoneFolder.size());
  }
  if (value.starts_with("posix/") || value.starts_with("right/")) value.remove_prefix(6);
  if (value.empty()) return std::nullopt;
  const bool ruleNamed =
      std::find(std::begin(kRuleNamedZones), std::end(kRuleNamedZones), value) != std::end(kRuleNamedZones);
  if (!ruleNamed && value.find_first_of("0123456789,") != std::string_view::npos) return std::nullopt;
  for (const auto& [abbreviation, zone] : kICUAbbreviations) {
    if (value == abbreviation) return std::string(zone);
  }
  return std::string(value);
}

void useZoneOfTZ() {
  const char* value = std::getenv("TZ");
  if (value == nullptr) return;
  if (const std::optional<std::string> zone = zoneNamedByTZ(value)) setDefaultTimeZone(*zone);
}

}  // namespace orvane::common
