/*
 * Checks the privacy vocabulary against the authorization states that the calendar and location
 * stores name. A table of single entries is read as raw states, then every word of every known
 * service is run through reading, word lookup and validation. The table covers signs, int bounds,
 * stray spaces, trailing letters and each service's refusal of the other's words.
 */
#include "platform/linux/privacy/privacy_vocabulary.h"

#include <gtest/gtest.h>

#include "platform/calendar_store.h"
#include "platform/location_manager.h"

using namespace orvane;

namespace {

TEST(PrivacyVocabulary, EntriesReadAsRawStates) {
  struct Case {
    const char* service;
    std::optional<std::string> entry;
    int raw;
  };
  // Numbers pass through unchanged whether or not a word exists for them; any other unreadable
  // entry falls back to notDetermined.
  const Case cases[] = {
      {kCalendarService, std::nullopt, CalendarAuthorization::notDetermined},
      {kCalendarService, "full", CalendarAuthorization::fullAccess},
      {kCalendarService, "write-only", CalendarAuthorization::writeOnly},
      {kCalendarService, "denied", CalendarAuthorization::denied},
      {kCalendarService, "restricted", CalendarAuthorization::restricted},
      {kCalendarService, "authorized", CalendarAuthorization::notDetermined},  // a location word
      {kCalendarService, "7", 7},
      {kCalendarService, "-1", -1},
      {kCalendarService, "2147483648", CalendarAuthorization::notDetermined},  // past an int
      {kCalendarService, " 3", CalendarAuthorization::notDetermined},
      {kCalendarService, "3x", CalendarAuthorization::notDetermined},
      {kLocationService, "authorized", LocationAuthorization::authorized},
      {kLocationService, "full", LocationAuthorization::notDetermined},  // a calendar word
      {kLocationService, "denied", LocationAuthorization::denied},
      {kLocationService, "restricted", LocationAuthorization::restricted},
      {kLocationService, "+4", 4},
  };
  for (const Case& c : cases) {
    // Names the service and entry in each failure, showing (missing) for an absent entry.
    SCOPED_TRACE(std::string(c.service) + " " + c.entry.value_or("(missing)"));
    EXPECT_EQ(rawStateOfEntry(c.service, c.entry), c.raw);
  }
}

TEST(PrivacyVocabulary, EveryWordRoundTripsAndOnlyValuesAreAccepted) {
  for (const std::string& service : privacyServices()) {
    ASSERT_FALSE(privacyWords(service).empty());
    for (const PrivacyWord& word : privacyWords(service)) {
      EXPECT_EQ(rawStateOfEntry(service, std::string(word.word)), word.rawState);
      EXPECT_EQ(privacyWordFor(service, word.rawState), word.word);
      EXPECT_TRUE(isPrivacyValue(service, word.word));
    }
    // The int bounds hold at both ends: INT_MIN is accepted and one past INT_MAX is refused.
    EXPECT_TRUE(isPrivacyValue(service, "-2147483648"));
    EXPECT_FALSE(isPrivacyValue(service, "2147483648"));
    EXPECT_FALSE(isPrivacyValue(service, ""));
    EXPECT_FALSE(isPrivacyValue(service, "yes"));
  }
  EXPECT_TRUE(privacyWords("contacts").empty());
  // Location has no word for 4, though "+4" still reads as that raw state.
  EXPECT_FALSE(privacyWordFor(kLocationService, 4));
}

}  // namespace
