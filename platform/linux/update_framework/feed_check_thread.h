#pragma once

#include <functional>
#include <string>

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "platform/linux/support/glib_handles.h"
#include "platform/linux/update_framework/check_outcome.h"
#include "platform/linux/update_framework/update_settings.h"

/// Checks the update feed on a thread of its own with a main context of its own, where the
/// HTTP session lives: connecting, TLS (whose set-up loads the system's trusted certificates for
/// every connection), reading and parsing the feed all stay off the host's thread. Each outcome
/// is delivered on the default main context.
class FeedCheckThread {
 public:
  explicit FeedCheckThread(const UpdateSettings& settings);
  /// Stops the thread; checks still in flight are dropped.
  ~FeedCheckThread();
  FeedCheckThread(const FeedCheckThread&) = delete;
  FeedCheckThread& operator=(const FeedCheckThread&) = delete;

  /// Starts one check; `done` runs on the default main context with what it found.
  void check(std::function<void(CheckOutcome)> done);

 private:
  static gpointer run(gpointer data);

  const std::string feedUrl_;
  const std::string currentVersion_;
  const std::string userAgent_;
  MainContextPtr context_;
  MainLoopPtr loop_;
  SoupSession* session_ = nullptr;  // created, used and released on the thread only
  GThread* thread_;
};
