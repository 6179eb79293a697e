#pragma once

// Owning handles for the GLib values that the Linux back ends hold.

#include <memory>

#include <glib-object.h>

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
/// Memory that GLib hands over to be released with g_free (strings, decoded bytes).
template <typename T>
using GMemoryPtr = std::unique_ptr<T, GFree>;

/// A text that GLib hands over.
using GCharPtr = GMemoryPtr<gchar>;

struct GKeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, GKeyFileFree>;

struct GVariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

/// A new reference to `object`, owned.
template <typename T>
GObjectPtr<T> addRef(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}
