// Posts a closure to a GLib main context, to run and be released there.
#include "platform/linux/support/main_context_post.h"

#include "platform/linux/support/glib_handles.h"

namespace orvane::linux_support {

namespace {

gboolean runPosted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void deletePosted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void postToContext(GMainContext* context, std::function<void()> work) {
  // Once attached, the context holds the source until it has run; ours is let go here.
  const GSourcePtr source(g_idle_source_new());
  g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
  g_source_set_callback(source.get(), runPosted, new std::function<void()>(std::move(work)), deletePosted);
  g_source_attach(source.get(), context);
}

}  // namespace orvane::linux_support
