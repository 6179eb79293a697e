// The desktop's location switch through GSettings.
//
// The schema is looked up first: GSettings aborts the process when asked for a schema that is not
// installed. Its default (off) is taken only on GNOME, whose agent applies it; elsewhere the
// schema is often installed for GTK programs while nothing on the desktop reads the key.
#include "platform/linux/location/desktop_location_switch.h"

#include <string_view>

#include <gio/gio.h>

#include "platform/linux/support/glib_handles.h"

using namespace orvane::linux_support;

namespace orvane::linux_location {

namespace {

constexpr const char* kSchema = "org.gnome.system.location";
constexpr const char* kKey = "enabled";

bool onGnome() {
  const char* desktops = g_getenv("XDG_CURRENT_DESKTOP");
  if (desktops == nullptr) return false;
  const GStrvPtr names(g_strsplit(desktops, ":", -1));
  for (gchar** name = names.get(); *name != nullptr; ++name) {
    if (std::string_view(*name) == "GNOME") return true;
  }
  return false;
}

// The settings object, made once per process; nothing when the schema or its key is missing.
GSettings* locationSettings() {
  static GSettings* const settings = []() -> GSettings* {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) return nullptr;
    const GSettingsSchemaPtr schema(g_settings_schema_source_lookup(source, kSchema, TRUE));
    if (!schema || !g_settings_schema_has_key(schema.get(), kKey)) return nullptr;
    GSettingsSchemaKey* key = g_settings_schema_get_key(schema.get(), kKey);
    const bool boolean = g_variant_type_equal(g_settings_schema_key_get_value_type(key), G_VARIANT_TYPE_BOOLEAN);
    g_settings_schema_key_unref(key);
    if (!boolean) return nullptr;
    return g_settings_new_full(schema.get(), nullptr, nullptr);  // kept until the process ends
  }();
  return settings;
}

}  // namespace

std::optional<bool> desktopLocationSwitch() {
  GSettings* settings = locationSettings();
  if (settings == nullptr) return std::nullopt;
  if (const GVariantPtr set{g_settings_get_user_value(settings, kKey)})
    return g_variant_get_boolean(set.get()) != FALSE;
  if (onGnome()) return g_settings_get_boolean(settings, kKey) != FALSE;
  return std::nullopt;
}

}  // namespace orvane::linux_location
