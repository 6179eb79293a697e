#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane::linux_privacy {

// The words that the privacy records use for each service's raw permission states, shared by
// the back ends that read them and by the tool that writes them.

inline constexpr const char* kCalendarService = "calendar";
inline constexpr const char* kLocationService = "location";

struct PrivacyWord {
  const char* word;
  int rawState;
};

/// The services the records know.
const std::vector<std::string>& privacyServices();

/// The words of `service` with the raw states they stand for; empty for an unknown service.
const std::vector<PrivacyWord>& privacyWords(const std::string& service);

/// The word of `service` for `rawState`; nothing when the state has none.
std::optional<std::string> privacyWordFor(const std::string& service, int rawState);

/// The raw state of a records entry: its word's state, or the integer it holds; missing or
/// unrecognised means not determined.
int rawStateOfEntry(const std::string& service, const std::optional<std::string>& entry);

/// Whether `value` may be recorded for `service`: one of its words, or a decimal integer in the
/// range of an int.
bool isPrivacyValue(const std::string& service, const std::string& value);

}  // namespace orvane::linux_privacy
