// Which URLs a feed, a redirect or a download page may name.
//
// Absolute URLs as RFC 3986 writes them, read strictly: printable ASCII only, a scheme, an
// authority with a host, and valid percent escapes. Anything a browser, a shell or a person
// could read another way is refused rather than repaired.
#include "update_framework/url_policy.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace orvane::update_framework {

namespace {

struct WebUrl {
  std::string scheme;  // lower case
  bool userinfo = false;
  std::string host;  // lower case, an IPv6 address without its brackets
};

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), lower);
  return result;
}

// The characters a URI may hold: unreserved, reserved and the percent sign.
bool isUriChar(char c) {
  return isAlpha(c) || isDigit(c) || std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

bool hasValidEscapes(std::string_view text) {
  for (size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i + 1)) {
    if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
  }
  return true;
}

bool isPort(std::string_view text) {
  if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), isDigit)) return false;
  return std::stoi(std::string(text)) <= 65535;
}

// A host name or IPv4 address: letters, digits, '-' and '.', as DNS names are written.
bool isNameHost(std::string_view host) {
  return !host.empty() &&
         std::all_of(host.begin(), host.end(), [](char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.'; });
}

bool isIpv6(const std::string& text) {
  std::array<unsigned char, sizeof(in6_addr)> address{};
  return inet_pton(AF_INET6, text.c_str(), address.data()) == 1;
}

std::optional<WebUrl> parseWebUrl(std::string_view url) {
  if (!std::all_of(url.begin(), url.end(), isUriChar) || !hasValidEscapes(url)) return std::nullopt;
  const size_t colon = url.find(':');
  if (colon == 0 || colon == std::string_view::npos || !isAlpha(url[0])) return std::nullopt;
  const std::string_view scheme = url.substr(0, colon);
  const auto isSchemeChar = [](char c) { return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.'; };
  if (!std::all_of(scheme.begin(), scheme.end(), isSchemeChar)) return std::nullopt;
  if (url.substr(colon + 1, 2) != "//") return std::nullopt;
  std::string_view authority = url.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));

  WebUrl parsed{lowered(scheme), false, {}};
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    if (authority.substr(0, at).find('@') != std::string_view::npos) return std::nullopt;
    parsed.userinfo = true;
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after[0] != ':') return std::nullopt;
    if (!after.empty()) port = after.substr(1);
    if (!after.empty() && !isPort(port)) return std::nullopt;
    if (!isIpv6(std::string(host))) return std::nullopt;
  } else {
    if (const size_t portColon = authority.find(':'); portColon != std::string_view::npos) {
      host = authority.substr(0, portColon);
      if (!isPort(authority.substr(portColon + 1))) return std::nullopt;
    }
    if (!isNameHost(host)) return std::nullopt;
  }
  parsed.host = lowered(host);
  return parsed;
}

// Read from the address's bytes, in network order, rather than with the system's macros.
bool isLoopbackHost(const std::string& host) {
  if (host == "localhost") return true;
  std::array<unsigned char, sizeof(in6_addr)> address{};
  if (inet_pton(AF_INET, host.c_str(), address.data()) == 1) return address[0] == 127;  // 127.0.0.0/8
  constexpr std::array<unsigned char, sizeof(in6_addr)> kIpv6Loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return inet_pton(AF_INET6, host.c_str(), address.data()) == 1 && address == kIpv6Loopback;
}

}  // namespace

bool isAllowedFeedUrl(const std::string& url) {
  const auto parsed = parseWebUrl(url);
  if (!parsed) return false;
  return parsed->scheme == "https" || (parsed->scheme == "http" && isLoopbackHost(parsed->host));
}

bool isLoopbackUrl(const std::string& url) {
  const auto parsed = parseWebUrl(url);
  return parsed && isLoopbackHost(parsed->host);
}

bool isOpenableDownloadPage(const std::string& url) {
  const auto parsed = parseWebUrl(url);
  return parsed && parsed->scheme == "https" && !parsed->userinfo;
}

}  // namespace orvane::update_framework
