/*
 * Decides which URLs the updater may fetch, which point to the local machine, and which may be
 * opened as a download page. Each check first turns away spaces and control bytes, then parses the
 * URL with GLib's GUri and requires a non-empty host, then tests the scheme or the host.
 */
#include "platform/linux/update_framework/url_policy.h"

#include <algorithm>

#include "platform/linux/support/glib_handles.h"

namespace {

// An absolute URL with a host and nothing that a browser or a shell could read another way.
UriPtr parseWebUrl(const std::string& url) {
  const bool plain = std::none_of(url.begin(), url.end(), [](char c) {
    // Bytes from 0x00 to 0x20 and DEL are refused. Bytes above 0x7f pass on to the parser.
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
  });
  if (!plain) return nullptr;
  UriPtr uri(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!uri || g_uri_get_host(uri.get()) == nullptr || *g_uri_get_host(uri.get()) == '\0') return nullptr;
  return uri;
}

bool isLoopbackHost(const char* host) {
  if (g_ascii_strcasecmp(host, "localhost") == 0) return true;
  const GObjectPtr<GInetAddress> address(g_inet_address_new_from_string(host));
  return address && g_inet_address_get_is_loopback(address.get());
}

}  // namespace

bool isAllowedFeedUrl(const std::string& url) {
  const UriPtr uri = parseWebUrl(url);
  if (!uri) return false;
  const char* scheme = g_uri_get_scheme(uri.get());
  if (g_ascii_strcasecmp(scheme, "https") == 0) return true;
  return g_ascii_strcasecmp(scheme, "http") == 0 && isLoopbackHost(g_uri_get_host(uri.get()));
}

bool isLoopbackUrl(const std::string& url) {
  const UriPtr uri = parseWebUrl(url);
  return uri && isLoopbackHost(g_uri_get_host(uri.get()));
}

bool isOpenableDownloadPage(const std::string& url) {
  const UriPtr uri = parseWebUrl(url);
  return uri && g_ascii_strcasecmp(g_uri_get_scheme(uri.get()), "https") == 0;
}
