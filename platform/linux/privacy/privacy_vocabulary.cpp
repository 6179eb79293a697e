/*
 * Maps each privacy service to the words kept in the records and the raw authorization numbers
 * they stand for. privacyWords holds one fixed table per service, and an empty one for any other
 * name. privacyWordFor turns a number into its word, rawStateOfEntry turns a stored entry back
 * into a number, and isPrivacyValue accepts what rawStateOfEntry would read as a word or a number.
 * An entry may be one of the service's words or any decimal integer in int range.
 */
#include "platform/linux/privacy/privacy_vocabulary.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/calendar_store.h"
#include "platform/location_manager.h"

using namespace orvane;

namespace {

// strtoll would skip leading white space, so the first character must be a sign or a digit: " 5"
// is refused. The whole text must be used, and a value outside int is refused: "3000000000" gives
// nothing, "-7" gives -7.
std::optional<int> parseInteger(const std::string& text) {
  if (text.empty()) return std::nullopt;
  if (text[0] != '-' && text[0] != '+' && (text[0] < '0' || text[0] > '9')) return std::nullopt;
  // strtoll only sets errno on failure, so a stale value must be cleared first.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

const std::vector<std::string>& privacyServices() {
  static const std::vector<std::string> services = {kCalendarService, kLocationService};
  return services;
}

const std::vector<PrivacyWord>& privacyWords(const std::string& service) {
  static const std::vector<PrivacyWord> calendar = {
      {"full", CalendarAuthorization::fullAccess},
      {"write-only", CalendarAuthorization::writeOnly},
      {"denied", CalendarAuthorization::denied},
      {"restricted", CalendarAuthorization::restricted},
  };
  static const std::vector<PrivacyWord> location = {
      {"authorized", LocationAuthorization::authorized},
      {"denied", LocationAuthorization::denied},
      {"restricted", LocationAuthorization::restricted},
  };
  // An unknown service gets this empty table, so for it only integers are values and no number has
  // a word.
  static const std::vector<PrivacyWord> none;
  if (service == kCalendarService) return calendar;
  if (service == kLocationService) return location;
  return none;
}

// The first word in table order whose number matches wins; a number with no word, such as 3 for
// calendar, gives nothing.
std::optional<std::string> privacyWordFor(const std::string& service, int rawState) {
  for (const PrivacyWord& word : privacyWords(service)) {
    if (word.rawState == rawState) return word.word;
  }
  return std::nullopt;
}

int rawStateOfEntry(const std::string& service, const std::optional<std::string>& entry) {
  // Not determined is 0 for both services.
  if (!entry) return CalendarAuthorization::notDetermined;
  for (const PrivacyWord& word : privacyWords(service)) {
    if (*entry == word.word) return word.rawState;
  }
  // Text that is neither a word nor an integer, such as "maybe", reads as not determined; "3"
  // reads as 3.
  return parseInteger(*entry).value_or(CalendarAuthorization::notDetermined);
}

bool isPrivacyValue(const std::string& service, const std::string& value) {
  for (const PrivacyWord& word : privacyWords(service)) {
    if (value == word.word) return true;
  }
  return parseInteger(value).has_value();
}
