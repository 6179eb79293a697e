// Tests which feed and download page URLs are accepted.
#include <gtest/gtest.h>

#include "update_framework/url_policy.h"

namespace orvane::update_framework {

namespace {

// Each row gives the expected answer of both checks for one URL. In every row where page is true,
// feed is true too, but not the other way round.
TEST(UrlPolicy, FetchesOverHttpsOrFromThisMachineAndOpensHttpsOnly) {
  struct Case {
    const char* url;
    bool feed;
    bool page;
  };
  // The table expects the loopback test to look at the whole host. A loopback name inside a longer
  // host, before an '@', in shorthand or in IPv4-mapped form is refused. The letter case of the
  // scheme and of localhost does not matter. Spaces, control and Unicode format characters, a
  // broken percent escape, a backslash, an unclosed bracket and a port above 65535 are refused by
  // both checks.
  const Case cases[] = {
      {"https://orvane.app/releases.xml", true, true},
      {"HTTPS://orvane.app/download?v=2", true, true},
      {"http://127.0.0.1:8000/feed.xml", true, false},
      {"http://127.9.0.1/feed.xml", true, false},
      {"http://[::1]:8000/feed.xml", true, false},
      {"http://localhost/feed.xml", true, false},
      {"http://orvane.app/releases.xml", false, false},
      {"http://192.168.1.10/feed.xml", false, false},
      {"http://127.0.0.1.example.com/feed.xml", false, false},
      {"ftp://orvane.app/feed.xml", false, false},
      {"file:///etc/passwd", false, false},
      {"javascript:alert(1)", false, false},
      {"https:///no-host", false, false},
      {"https://orvane.app/a b", false, false},
      {"https://orvane.app/\n", false, false},
      {"/relative/path", false, false},
      {"", false, false},
      // Credentials may reach the feed's server, but a page that names them is not offered.
      {"https://user:pw@orvane.app/download", true, false},
      {"http://127.0.0.1@orvane.app/feed.xml", false, false},
      {"http://a@b@127.0.0.1/feed.xml", false, false},
      {"https://orvane.app/2.0\u2028", false, false},
      {"https://orvane.app/\u202egpj.exe", false, false},
      {"https://orvane.app/a%2", false, false},
      {"https://orvane.app\\@evil.example/", false, false},
      {"https://orvane.app:443/download#notes", true, true},
      {"https://orvane.app:99999/", false, false},
      {"http://[::1/feed.xml", false, false},
      {"http://[0:0:0:0:0:0:0:1]/feed.xml", true, false},
      {"http://[::ffff:127.0.0.1]/feed.xml", false, false},
      {"http://127.1/feed.xml", false, false},
      {"http://LOCALHOST:8000/feed.xml", true, false},
      {"data:text/html,hi", false, false},
  };
  for (const auto& [url, feed, page] : cases) {
    // Puts the URL in any failure message, because both checks below run for every row.
    SCOPED_TRACE(url);
    EXPECT_EQ(isAllowedFeedUrl(url), feed);
    EXPECT_EQ(isOpenableDownloadPage(url), page);
  }
}

}  // namespace

}  // namespace orvane::update_framework
