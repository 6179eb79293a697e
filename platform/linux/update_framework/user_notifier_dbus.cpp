// The user notifier on Linux: desktop notifications over D-Bus, with a Download action.
#include "platform/linux/update_framework/user_notifier_dbus.h"

#include "platform/linux/support/glib_handles.h"
#include "update_framework/url_policy.h"

using namespace orvane::linux_support;
using namespace orvane::update_framework;

namespace orvane::linux_update_framework {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// Each Notify call gets a reply within ten seconds or fails with a logged message.
constexpr int kCallTimeoutMs = 10000;
// At most four notices wait while a connection is being made. Beyond that, the oldest is dropped.
constexpr size_t kMostPending = 4;

// An asynchronous call's hold on the notifier, passed as its user data.
using Holder = std::shared_ptr<DesktopNotifier>;

// Finding the session bus may run `dbus-launch`; that happens on a worker thread, never on the
// host's.
void lookUpSessionBus(GTask* task, gpointer, gpointer, GCancellable*) {
  // This runs on a GTask worker thread. The address string goes back with releaseGMemory as its
  // destroy function, so it is freed even if nobody takes it.
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address == nullptr) {
    g_task_return_error(task, error);
  } else {
    g_task_return_pointer(task, address, releaseGMemory);
  }
}

// Only a failure is acted on, and only by logging. Nothing is retried.
void onLaunched(GObject*, GAsyncResult* result, gpointer) {
  GError* raw = nullptr;
  if (!g_app_info_launch_default_for_uri_finish(result, &raw)) {
    const GErrorPtr error(raw);
    g_message("The download page cannot be opened: %s", error->message);
  }
}

// The user data of one Notify call. It holds the notifier alive until the reply and carries that
// notice's page, so the returned id is paired with the right page.
struct ShownCall {
  Holder notifier;
  std::optional<std::string> page;
};

// DesktopNotifier calls shared_from_this, so it must be owned by a shared_ptr. This wrapper
// supplies that owner.
class DesktopUserNotifier final : public UserNotifier {
 public:
  explicit DesktopUserNotifier(std::string appName)
      : notifier_(std::make_shared<DesktopNotifier>(std::move(appName))) {}
  void show(Notice notice) override { notifier_->show(std::move(notice)); }

 private:
  std::shared_ptr<DesktopNotifier> notifier_;
};

}  // namespace

std::unique_ptr<UserNotifier> makeDBusUserNotifier(std::string appName) {
  return std::make_unique<DesktopUserNotifier>(std::move(appName));
}

std::string notificationMarkup(const std::string& text) {
  const GCharPtr escaped(g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size())));
  return escaped.get();
}

DesktopNotifier::DesktopNotifier(std::string appName) : appName_(std::move(appName)) {}

DesktopNotifier::~DesktopNotifier() { disconnect(); }

void DesktopNotifier::show(Notice notice) {
  // With a live connection the notice is sent at once and not queued.
  if (connection_) return send(notice);
  // For example, five notices during one connection attempt leave the second to the fifth in the
  // queue.
  if (pending_.size() == kMostPending) pending_.erase(pending_.begin());
  pending_.push_back(std::move(notice));
  // Only one attempt runs at a time. Notices that arrive meanwhile just join the queue.
  if (!connecting_) connect();
}

void DesktopNotifier::connect() {
  connecting_ = true;
  OnDefaultContext onDefault;
  // The running task keeps itself; ours is only the reference that starts it.
  const GObjectPtr<GTask> task(g_task_new(nullptr, nullptr, onAddress, new Holder(shared_from_this())));
  g_task_run_in_thread(task.get(), lookUpSessionBus);
}

void DesktopNotifier::onAddress(GObject*, GAsyncResult* result, gpointer data) {
  // Takes over the Holder made in connect.
  std::unique_ptr<Holder> self(static_cast<Holder*>(data));
  GError* raw = nullptr;
  const GCharPtr address(static_cast<gchar*>(g_task_propagate_pointer(G_TASK(result), &raw)));
  const GErrorPtr error(raw);
  if (!address) {
    g_message("Update notices cannot be shown: no session bus: %s", error->message);
    (*self)->connected(nullptr);
    return;
  }
  OnDefaultContext onDefault;
  // The connection authenticates as a client and registers with the bus, so it gets a name of its
  // own and can call and receive signals like any bus client.
  g_dbus_connection_new_for_address(address.get(),
                                    static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                    nullptr, nullptr, onConnected, self.get());
  (void)self.release();  // handed on to onConnected
}

void DesktopNotifier::onConnected(GObject*, GAsyncResult* result, gpointer data) {
  // Owns the Holder from onAddress and frees it on return, which ends this call's hold on the
  // notifier.
  const std::unique_ptr<Holder> self(static_cast<Holder*>(data));
  GError* raw = nullptr;
  GObjectPtr<GDBusConnection> connection(g_dbus_connection_new_for_address_finish(result, &raw));
  const GErrorPtr error(raw);
  if (!connection) g_message("Update notices cannot be shown: the session bus cannot be reached: %s", error->message);
  (*self)->connected(std::move(connection));
}

void DesktopNotifier::connected(GObjectPtr<GDBusConnection> connection) {
  connecting_ = false;
  std::vector<Notice> waiting = std::move(pending_);
  // A moved-from vector's state is unspecified. Clearing it guarantees the queue starts empty.
  pending_.clear();
  if (!connection) return;  // dropped; the next notice tries again
  connection_ = std::move(connection);
  // The connection is our own, so a bus that goes away only ends it, never the host.
  g_dbus_connection_set_exit_on_close(connection_.get(), FALSE);
  // This passes a raw this pointer, so disconnect must remove the handler before the connection or
  // the notifier goes away.
  closedHandler_ = g_signal_connect(connection_.get(), "closed", G_CALLBACK(onConnectionClosed), this);
  OnDefaultContext onDefault;
  // Matches every member of the notification interface sent from kService on kPath, which covers
  // ActionInvoked and NotificationClosed. Other members are ignored in onSignal.
  signalSubscription_ = g_dbus_connection_signal_subscribe(connection_.get(), kService, kService, nullptr, kPath,
                                                           nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onSignal, this, nullptr);
  // Queued notices go out in arrival order, and only after the subscription is in place, so no
  // action on them is missed.
  for (const Notice& notice : waiting) send(notice);
}

void DesktopNotifier::disconnect() {
  // Calling it twice is harmless. Afterwards connection_ is empty, so the next show queues and
  // connects again.
  if (!connection_) return;
  g_dbus_connection_signal_unsubscribe(connection_.get(), signalSubscription_);
  g_signal_handler_disconnect(connection_.get(), closedHandler_);
  connection_.reset();
  // Ids from the closed connection are forgotten, so no later signal can match them.
  shownId_ = 0;
  shownPage_.reset();
}

void DesktopNotifier::onConnectionClosed(GDBusConnection*, gboolean, GError*, gpointer data) {
  static_cast<DesktopNotifier*>(data)->disconnect();
}

void DesktopNotifier::send(const Notice& notice) {
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  if (notice.actionPage) {
    // The array alternates action keys and labels. It holds "default" (a click on the
    // notification) and "download", each labelled Download. A notice without a page gets no
    // actions.
    for (const char* word : {"default", "Download", "download", "Download"}) {
      g_variant_builder_add(&actions, "s", word);
    }
  }
  // D-Bus takes only valid UTF-8; server texts that reached a reason may not be.
  const GCharPtr summary(g_utf8_make_valid(notice.summary.c_str(), -1));
  // Only the body is escaped as markup. The summary goes through as plain text.
  const GCharPtr body(g_utf8_make_valid(notificationMarkup(notice.body).c_str(), -1));
  // A nonzero shownId_ asks the server to replace the notification on screen, while 0 asks for a
  // new one. The icon is empty, the null pointer gives an empty hints dictionary, and -1 leaves
  // the expiry to the server.
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", appName_.c_str(), shownId_, "", summary.get(), body.get(),
                                       &actions, nullptr, -1);
  OnDefaultContext onDefault;
  g_dbus_connection_call(connection_.get(), kService, kPath, kService, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, onNotified,
                         new ShownCall{shared_from_this(), notice.actionPage});
}

void DesktopNotifier::onNotified(GObject* source, GAsyncResult* result, gpointer data) {
  // Owns the ShownCall and frees it on return, releasing the hold on the notifier.
  const std::unique_ptr<ShownCall> call(static_cast<ShownCall*>(data));
  GError* raw = nullptr;
  const GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
  const GErrorPtr error(raw);
  if (!reply) {
    g_message("An update notice was not shown: %s", error->message);
    // On failure the earlier id and page are kept, so the notification already on screen still
    // works.
    return;
  }
  guint32 id = 0;
  g_variant_get(reply.get(), "(u)", &id);
  // Recording the id with the page lets a later ActionInvoked for this id open exactly this
  // notice's page.
  call->notifier->shown(id, std::move(call->page));
}

void DesktopNotifier::shown(uint32_t id, std::optional<std::string> page) {
  shownId_ = id;
  shownPage_ = std::move(page);
}

void DesktopNotifier::onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                               GVariant* parameters, gpointer data) {
  auto* self = static_cast<DesktopNotifier*>(data);
  guint32 id = 0;
  // The type is checked before g_variant_get so a wrong signature cannot be read with the wrong
  // format. Any other signal is ignored.
  if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const gchar* action = nullptr;
    // The &s form borrows the string from parameters, which is valid only during this callback.
    g_variant_get(parameters, "(u&s)", &id, &action);
    self->actionInvoked(id, action);
  } else if (g_strcmp0(signal, "NotificationClosed") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    self->closed(id);
  }
}

void DesktopNotifier::actionInvoked(uint32_t id, const std::string& action) const {
  // A page is opened only when all of these hold: a nonzero id that matches the notification on
  // screen, a page attached to it, and one of the two action keys sent in send.
  if (id == 0 || id != shownId_ || !shownPage_ || (action != "default" && action != "download")) return;
  // The page is checked again here: it must be https with a host and no control bytes.
  if (!isOpenableDownloadPage(*shownPage_)) return;
  // The user's browser, by the desktop's own choice of handler for https; never a shell.
  OnDefaultContext onDefault;
  // The result is handled in onLaunched, which only logs a failure.
  g_app_info_launch_default_for_uri_async(shownPage_->c_str(), nullptr, nullptr, onLaunched, nullptr);
}

void DesktopNotifier::closed(uint32_t id) {
  // Signals for any other notification are ignored, such as one already replaced.
  if (id != shownId_) return;
  shownId_ = 0;
  shownPage_.reset();
}

}  // namespace orvane::linux_update_framework
