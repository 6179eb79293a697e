// Benchmark floor: one evolution-data-server query, the least any reader of it does.
//
// Connects to the registry, opens one calendar (without waiting for its backend to report itself
// connected, as the helper does), runs one query and counts the components it gives. Nothing else:
// no time zones, no expansion, no output.
//
// usage: eds_query_floor SOURCE_UID QUERY
#include <cstdio>

#include <libecal/libecal.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: eds_query_floor SOURCE_UID QUERY\n");
    return 2;
  }
  GError* error = nullptr;
  ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
  ESource* source = registry ? e_source_registry_ref_source(registry, argv[1]) : nullptr;
  EClient* client = source ? e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS,
                                                       static_cast<guint32>(-1), nullptr, &error)
                           : nullptr;
  GSList* components = nullptr;
  if (!client || !e_cal_client_get_object_list_sync(E_CAL_CLIENT(client), argv[2], &components, nullptr, &error)) {
    std::fprintf(stderr, "eds_query_floor: %s\n", error ? error->message : "no such calendar");
    return 1;
  }
  std::printf("%u\n", g_slist_length(components));
  g_slist_free_full(components, g_object_unref);
  g_object_unref(client);
  g_object_unref(source);
  g_object_unref(registry);
  return 0;
}
