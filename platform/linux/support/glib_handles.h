#pragma once

// Owning handles for what GLib, GObject and GIO hand over. Every release of a GLib value, and of a
// list of GObjects, goes through one of these deleters.

#include <memory>

#include <gio/gio.h>

namespace orvane::linux_support {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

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

/// For GLib calls that take a destroy notification for memory they are handed.
inline void releaseGMemory(gpointer memory) { g_free(memory); }

struct GStrvFree {
  void operator()(gchar** list) const { g_strfreev(list); }
};
/// A NULL-terminated list of texts that GLib hands over.
using GStrvPtr = std::unique_ptr<gchar*, GStrvFree>;

struct GBytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GKeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using GKeyFilePtr = std::unique_ptr<GKeyFile, GKeyFileFree>;

struct GVariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

struct GMainContextUnref {
  void operator()(GMainContext* context) const { g_main_context_unref(context); }
};
using GMainContextPtr = std::unique_ptr<GMainContext, GMainContextUnref>;

struct GMainLoopUnref {
  void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};
using GMainLoopPtr = std::unique_ptr<GMainLoop, GMainLoopUnref>;

/// A source kept only as long as something else (the context it is attached to) holds it.
struct GSourceUnref {
  void operator()(GSource* source) const { g_source_unref(source); }
};
using GSourcePtr = std::unique_ptr<GSource, GSourceUnref>;

/// An attached source is destroyed (detached) as well as released.
struct GSourceDestroy {
  void operator()(GSource* source) const {
    g_source_destroy(source);
    g_source_unref(source);
  }
};
using AttachedGSourcePtr = std::unique_ptr<GSource, GSourceDestroy>;

struct GMarkupParseContextFree {
  void operator()(GMarkupParseContext* context) const { g_markup_parse_context_free(context); }
};
using GMarkupParseContextPtr = std::unique_ptr<GMarkupParseContext, GMarkupParseContextFree>;

struct GUriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using GUriPtr = std::unique_ptr<GUri, GUriUnref>;

struct GSettingsSchemaUnref {
  void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
using GSettingsSchemaPtr = std::unique_ptr<GSettingsSchema, GSettingsSchemaUnref>;

/// A new reference to `object`, owned.
template <typename T>
GObjectPtr<T> addRef(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

/// Makes the default main context the thread's default while it lives. GIO completes an
/// asynchronous operation on the context that was the thread's default when it began, so
/// pinning it keeps every step on the host's main loop.
class OnDefaultContext {
 public:
  OnDefaultContext() { g_main_context_push_thread_default(g_main_context_default()); }
  ~OnDefaultContext() { g_main_context_pop_thread_default(g_main_context_default()); }
  OnDefaultContext(const OnDefaultContext&) = delete;
  OnDefaultContext& operator=(const OnDefaultContext&) = delete;
};

}  // namespace orvane::linux_support
