#pragma once

#include <functional>
#include <string>

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "platform/linux/support/glib_handles.h"
#include "update-framework/update_settings.h"
#include "update-framework/updater_platform.h"

/// Fetches the update feed on a thread of its own with a main context of its own, where the
/// HTTP session lives: connecting, TLS (whose set-up loads the system's trusted certificates for
/// every connection) and reading all stay off the host's thread, and so does the parsing that
/// the updater does with what a fetch hands over there.
class FeedCheckThread final : public FeedFetcher {
 public:
  explicit FeedCheckThread(const UpdateSettings& settings);
  /// Stops the thread; fetches still in flight are dropped.
  ~FeedCheckThread() override;
  FeedCheckThread(const FeedCheckThread&) = delete;
  FeedCheckThread& operator=(const FeedCheckThread&) = delete;

  /// Starts one fetch; `done` runs on the thread.
  void fetch(std::function<void(FetchResult)> done) override;

 private:
  static gpointer run(gpointer data);

  const std::string feedUrl_;
  const std::string userAgent_;
  MainContextPtr context_;
  MainLoopPtr loop_;
  SoupSession* session_ = nullptr;  // created, used and released on the thread only
  GThread* thread_;
};
