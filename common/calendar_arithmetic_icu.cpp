// The calendar back end over ICU: the default Calendar of the default locale and time zone.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include "common/calendar_arithmetic.h"

namespace orvane::common {

std::optional<double> movedInUserCalendar(double instant, CalendarUnit unit, int64_t amount) {
  // ICU takes 32-bit amounts, so larger ones go in steps; past the ends of its range ICU pins the
  // result at the end, which counts as failure.
  constexpr double kCalendarLimitMs = kCalendarReachSeconds * 1000.0;
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
  if (U_FAILURE(status)) return std::nullopt;
  calendar->setTime(instant * 1000.0, status);
  const UCalendarDateFields field = unit == CalendarUnit::day ? UCAL_DATE : UCAL_HOUR;
  constexpr int64_t kStep = std::numeric_limits<int32_t>::max();
  UDate moved = instant * 1000.0;
  while (amount != 0) {
    const int64_t step = std::clamp(amount, -kStep, kStep);
    calendar->add(field, static_cast<int32_t>(step), status);
    moved = calendar->getTime(status);
    if (U_FAILURE(status) || !std::isfinite(moved) || std::abs(moved) >= kCalendarLimitMs) return std::nullopt;
    amount -= step;
  }
  return moved / 1000.0;
}

std::string defaultTimeZoneIdentifier() {
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  icu::UnicodeString id;
  zone->getID(id);
  std::string out;
  id.toUTF8String(out);
  return out;
}

bool setDefaultTimeZone(std::string_view identifier) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(
      icu::UnicodeString::fromUTF8(icu::StringPiece(identifier.data(), static_cast<int32_t>(identifier.size())))));
  // An unknown identifier gives ICU's "Etc/Unknown" zone rather than none.
  if (!zone || *zone == icu::TimeZone::getUnknown()) return false;
  icu::TimeZone::adoptDefault(zone.release());
  return true;
}

}  // namespace orvane::common
