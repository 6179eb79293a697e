// The update framework's standard updater controller: checks an RSS release feed and tells the
// user through desktop notifications. It never downloads or runs what a release offers.
#include <memory>

#include "platform/linux/update_framework/desktop_notifier_dbus.h"
#include "platform/linux/update_framework/feed_check_thread.h"
#include "platform/linux/update_framework/overloaded.h"
#include "platform/linux/update_framework/update_settings.h"
#include "platform/software_updater.h"

namespace {

// What the controller owns, shared with the callbacks that it has queued on the host's loop.
struct Updater : std::enable_shared_from_this<Updater> {
  explicit Updater(UpdateSettings updateSettings)
      : settings(std::move(updateSettings)),
        checker(settings),
        notifier(std::make_shared<DesktopNotifier>(settings.appName)) {}

  const UpdateSettings settings;
  FeedCheckThread checker;
  std::shared_ptr<DesktopNotifier> notifier;
  guint timer = 0;  // the next automatic check, 0 for none
  bool stopped = false;
};

void logOutcome(const CheckOutcome& outcome) {
  std::visit(Overloaded{
                 [](const UpdateAvailable& update) { g_info("Update check: %s is available", update.version.c_str()); },
                 [](const UpToDate&) { g_info("Update check: up to date"); },
                 [](const CheckFailed& failure) { g_info("Update check failed: %s", failure.reason.c_str()); },
             },
             outcome);
}

void runCheck(const std::shared_ptr<Updater>& updater, bool userInitiated) {
  g_info("%s update check of %s", userInitiated ? "User-initiated" : "Automatic",
         updater->settings.feedUrl.c_str());
  updater->checker.check([updater, userInitiated](CheckOutcome outcome) {
    if (updater->stopped) return;
    logOutcome(outcome);
    if (auto notice = noticeFor(outcome, userInitiated, updater->settings)) {
      updater->notifier->show(std::move(*notice));
    }
  });
}

gboolean onAutomaticCheck(gpointer data) {
  auto* updater = static_cast<Updater*>(data);
  // One check now, the next one an interval after it.
  updater->timer = g_timeout_add_seconds(static_cast<guint>(updater->settings.checkInterval.count()),
                                         onAutomaticCheck, updater);
  runCheck(updater->shared_from_this(), false);
  return G_SOURCE_REMOVE;
}

class FeedUpdaterController final : public StandardUpdaterController {
 public:
  explicit FeedUpdaterController(UpdateSettings settings)
      : updater_(std::make_shared<Updater>(std::move(settings))) {}

  ~FeedUpdaterController() override {
    // Outcomes still queued on the host's loop find the updater stopped.
    updater_->stopped = true;
    if (updater_->timer != 0) g_source_remove(updater_->timer);
  }

  FeedUpdaterController(const FeedUpdaterController&) = delete;
  FeedUpdaterController& operator=(const FeedUpdaterController&) = delete;

  // Automatic checks: the first one right away on the host's loop, then one per interval.
  void startUpdater() {
    const auto interval = updater_->settings.checkInterval.count();
    const std::string schedule = interval > 0 ? "every " + std::to_string(interval) + " s" : "off";
    g_info("Updater started for %s; automatic checks %s", updater_->settings.feedUrl.c_str(), schedule.c_str());
    if (interval > 0) updater_->timer = g_timeout_add_seconds(0, onAutomaticCheck, updater_.get());
  }

  void checkForUpdates(const void*) override { runCheck(updater_, true); }

 private:
  std::shared_ptr<Updater> updater_;
};

}  // namespace

std::unique_ptr<StandardUpdaterController> makeStandardUpdaterController(bool startingUpdater,
                                                                         UpdaterDelegate*,
                                                                         UserDriverDelegate*) {
  auto settings = readUpdateSettings(updateSettingsPath());
  if (const auto* problem = std::get_if<SettingsProblem>(&settings)) {
    if (problem->missing) {
      g_info("No updater: %s", problem->reason.c_str());
    } else {
      g_message("No updater: %s", problem->reason.c_str());
    }
    return nullptr;
  }
  auto controller = std::make_unique<FeedUpdaterController>(std::move(std::get<UpdateSettings>(settings)));
  if (startingUpdater) controller->startUpdater();
  return controller;
}
