#pragma once

// Owning handles for what libecal and libical hand over to the evolution store: lists of GObjects
// and libical's strings. Every release of them goes through these deleters.

#include <memory>

#include <gio/gio.h>
#include <libical/ical.h>

namespace orvane::linux_evolution {

struct GObjectListFree {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
/// A GList of GObjects, each owned.
using GObjectListPtr = std::unique_ptr<GList, GObjectListFree>;

struct GObjectSListFree {
  void operator()(GSList* list) const { g_slist_free_full(list, g_object_unref); }
};
/// A GSList of GObjects, each owned.
using GObjectSListPtr = std::unique_ptr<GSList, GObjectSListFree>;

struct IcalStringFree {
  void operator()(char* text) const { icalmemory_free_buffer(text); }
};
/// A string that libical hands over (the _r functions).
using IcalStringPtr = std::unique_ptr<char, IcalStringFree>;

}  // namespace orvane::linux_evolution
