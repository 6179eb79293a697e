// Silences the messages of GLib, GIO and libsoup.
//
// GLib, GIO and libsoup report through GLib's log writers and print handlers; replace all of
// them with ones that drop the message.
#include "platform/diagnostics.h"

#include <glib.h>

namespace orvane::linux_process {

namespace {

GLogWriterOutput dropStructured(GLogLevelFlags, const GLogField*, gsize, gpointer) { return G_LOG_WRITER_HANDLED; }
void dropMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}
void dropPrint(const gchar*) {}

}  // namespace

}  // namespace orvane::linux_process

using namespace orvane::linux_process;

namespace orvane {

// Defined where platform/diagnostics.h declares it.
void silencePlatformDiagnostics() {
  g_log_set_writer_func(dropStructured, nullptr, nullptr);
  g_log_set_default_handler(dropMessage, nullptr);
  g_set_print_handler(dropPrint);
  g_set_printerr_handler(dropPrint);
}

}  // namespace orvane
