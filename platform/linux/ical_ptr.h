/*
 * Gives a libical component tree a single owner, which releases it with icalcomponent_free.
 */
#pragma once

// An owned libical component tree.

#include <memory>

#include <libical/ical.h>

struct IcalComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using IcalComponentPtr = std::unique_ptr<icalcomponent, IcalComponentFree>;
