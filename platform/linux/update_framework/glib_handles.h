#pragma once

// Owning handles for the GLib values the update framework holds, beyond GObjects and errors.

#include <memory>

#include <gio/gio.h>

#include "platform/linux/gobject_ptr.h"

struct MarkupContextDeleter {
  void operator()(GMarkupParseContext* context) const { g_markup_parse_context_free(context); }
};

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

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
