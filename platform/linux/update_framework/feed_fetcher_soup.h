#pragma once

#include <functional>
#include <string>

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "platform/linux/support/glib_handles.h"
#include "update_framework/update_settings.h"
#include "update_framework/updater_platform.h"

namespace orvane::linux_update_framework {

/// Fetches the update feed on a thread of its own with a main context of its own, where the
/// HTTP session lives: connecting, TLS (whose set-up loads the system's trusted certificates for
/// every connection) and reading all stay off the host's thread, and so does the parsing that
/// the updater does with what a fetch hands over there.
class SoupFeedFetcher final : public update_framework::FeedFetcher {
 public:
  explicit SoupFeedFetcher(const update_framework::UpdateSettings& settings);
  /// Stops the thread; fetches still in flight are dropped.
  ~SoupFeedFetcher() override;
  SoupFeedFetcher(const SoupFeedFetcher&) = delete;
  SoupFeedFetcher& operator=(const SoupFeedFetcher&) = delete;

  /// Starts one fetch; `done` runs on the thread.
  void fetch(std::function<void(update_framework::FetchResult)> done) override;

 private:
  static gpointer run(gpointer data);

  const std::string feedUrl_;
  const std::string userAgent_;
  linux_support::MainContextPtr context_;
  linux_support::MainLoopPtr loop_;
  SoupSession* session_ = nullptr;  // created, used and released on the thread only
  GThread* thread_;
};

}  // namespace orvane::linux_update_framework
