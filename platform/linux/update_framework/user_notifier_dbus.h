#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "platform/linux/support/glib_handles.h"
#include "update_framework/updater_platform.h"

namespace orvane::linux_update_framework {

/// Shows the updater's notices through org.freedesktop.Notifications on the session bus, on a
/// private connection of its own, and opens a notice's download page in the user's browser when
/// the user chooses its action. The updater keeps one notification: a new notice replaces the
/// last one. Every call is asynchronous on the default main context; without a session bus or a
/// notification service the notices are dropped and the next one tries again.
class DesktopNotifier : public std::enable_shared_from_this<DesktopNotifier> {
 public:
  explicit DesktopNotifier(std::string appName);
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  void show(update_framework::Notice notice);

 private:
  void connect();
  void connected(linux_support::GObjectPtr<GDBusConnection> connection);
  void disconnect();
  void send(const update_framework::Notice& notice);
  void shown(uint32_t id, std::optional<std::string> page);
  void actionInvoked(uint32_t id, const std::string& action) const;
  void closed(uint32_t id);

  static void onAddress(GObject*, GAsyncResult* result, gpointer data);
  static void onConnected(GObject*, GAsyncResult* result, gpointer data);
  static void onConnectionClosed(GDBusConnection*, gboolean, GError*, gpointer data);
  static void onNotified(GObject* source, GAsyncResult* result, gpointer data);
  static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                       GVariant* parameters, gpointer data);

  std::string appName_;
  linux_support::GObjectPtr<GDBusConnection> connection_;
  bool connecting_ = false;
  std::vector<update_framework::Notice> pending_;
  guint signalSubscription_ = 0;
  gulong closedHandler_ = 0;
  uint32_t shownId_ = 0;  // the notification on screen, 0 for none
  std::optional<std::string> shownPage_;
};

/// The user notifier of the Linux updater: a DesktopNotifier that shows the updater's notices.
std::unique_ptr<update_framework::UserNotifier> makeDBusUserNotifier(std::string appName);

/// `text` as the body of a notification, which the notification service reads as markup.
std::string notificationMarkup(const std::string& text);

}  // namespace orvane::linux_update_framework
