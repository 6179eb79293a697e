#pragma once

// Owning handles for the libical values that the calendar store holds.

#include <memory>

#include <libical/ical.h>

namespace orvane::calendar_ical {

struct IcalComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using IcalComponentPtr = std::unique_ptr<icalcomponent, IcalComponentFree>;

struct IcalRecurIteratorFree {
  void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};
using IcalRecurIteratorPtr = std::unique_ptr<icalrecur_iterator, IcalRecurIteratorFree>;

/// A zone of our own, freed with the component it was made from.
struct IcalTimezoneFree {
  void operator()(icaltimezone* zone) const { icaltimezone_free(zone, 1); }
};
using IcalTimezonePtr = std::unique_ptr<icaltimezone, IcalTimezoneFree>;

struct IcalParserFree {
  void operator()(icalparser* parser) const { icalparser_free(parser); }
};
using IcalParserPtr = std::unique_ptr<icalparser, IcalParserFree>;

}  // namespace orvane::calendar_ical
