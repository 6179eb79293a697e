// The standard updater controller over a platform's back ends: checks, their schedule, notices.
#include "update_framework/feed_updater.h"

#include <optional>

#include "update_framework/check_schedule.h"
#include "update_framework/overloaded.h"

namespace orvane::update_framework {

namespace {

// What the controller owns, shared with the fetches in flight and the outcomes queued on the
// host's loop, which may outlive the controller.
struct Updater : std::enable_shared_from_this<Updater> {
  // Takes both arguments by value and moves them in, so the Updater owns its platform back ends.
  Updater(UpdateSettings updateSettings, UpdaterPlatform updaterPlatform)
      : settings(std::move(updateSettings)), platform(std::move(updaterPlatform)) {}

  const UpdateSettings settings;
  UpdaterPlatform platform;
  // Empty until startUpdater. The controller's destructor resets it, and the CheckSchedule
  // destructor then cancels a running timer.
  std::optional<CheckSchedule> schedule;
  // Set only by the controller's destructor. Outcomes that were posted before the controller died
  // read it and drop themselves.
  bool stopped = false;
};

// The log line for an outcome, written after every check, including those that show the user
// nothing.
std::string describe(const CheckOutcome& outcome) {
  return std::visit(
      Overloaded{
          [](const UpdateAvailable& update) { return "Update check: " + update.version + " is available"; },
          [](const UpToDate&) { return std::string("Update check: up to date"); },
          [](const CheckFailed& failure) { return "Update check failed: " + failure.reason; },
      },
      outcome);
}

// The shared_ptr is taken by value and moved into the fetch callback, so the Updater lives until
// the fetch completes and its posted outcome has run, even after the controller is gone.
void checkNow(std::shared_ptr<Updater> updater, bool userInitiated) {
  updater->platform.log->info(std::string(userInitiated ? "User-initiated" : "Automatic") + " update check of " +
                              updater->settings.feedUrl);
  // The reference is taken before the capture moves updater away; after the move the pointer is
  // empty.
  FeedFetcher& fetcher = *updater->platform.fetcher;
  fetcher.fetch([updater = std::move(updater), userInitiated](FetchResult fetched) mutable {
    // Parsing happens here, off the host's thread.
    CheckOutcome outcome =
        std::visit(Overloaded{
                       [&](const std::string& feed) { return evaluateFeed(feed, updater->settings.currentVersion); },
                       [](const CheckFailed& failure) -> CheckOutcome { return failure; },
                   },
                   fetched);
    // The updater moves on with the outcome, so that its last hold is let go on the host's thread.
    HostLoop& host = *updater->platform.host;
    host.post([updater = std::move(updater), userInitiated, outcome = std::move(outcome)] {
      // Checked on the host's thread, where the controller's destructor also runs, so a controller
      // destroyed before this point is seen here.
      if (updater->stopped) return;
      updater->platform.log->info(describe(outcome));
      if (auto notice = noticeFor(outcome, userInitiated, updater->settings)) {
        updater->platform.notifier->show(std::move(*notice));
      }
    });
  });
}

class FeedUpdaterController final : public StandardUpdaterController {
 public:
  FeedUpdaterController(UpdateSettings settings, UpdaterPlatform platform)
      : updater_(std::make_shared<Updater>(std::move(settings), std::move(platform))) {}

  // stopped is set first, then the schedule is destroyed, which cancels its timer so no further
  // automatic check starts.
  ~FeedUpdaterController() override {
    // Outcomes still on their way find the updater stopped.
    updater_->stopped = true;
    updater_->schedule.reset();
  }

  FeedUpdaterController(const FeedUpdaterController&) = delete;
  FeedUpdaterController& operator=(const FeedUpdaterController&) = delete;

  void startUpdater() {
    const auto interval = updater_->settings.checkInterval.count();
    updater_->platform.log->info("Updater started for " + updater_->settings.feedUrl + "; automatic checks " +
                                 (interval > 0 ? "every " + std::to_string(interval) + " s" : "off"));
    // A raw pointer rather than a shared_ptr: the schedule is owned by the Updater, so a
    // shared_ptr in its callback would keep the Updater alive forever. shared_from_this works
    // because make_shared created the Updater.
    Updater* updater = updater_.get();
    updater_->schedule.emplace(*updater_->platform.host, updater_->settings.checkInterval,
                               [updater] { checkNow(updater->shared_from_this(), false); });
    updater_->schedule->start();
  }

  // The void* argument is ignored. A user-initiated check does not touch the schedule.
  void checkForUpdates(const void*) override { checkNow(updater_, true); }

 private:
  std::shared_ptr<Updater> updater_;
};

}  // namespace

// When startingUpdater is false no schedule is made, and checks happen only when the user asks.
std::unique_ptr<StandardUpdaterController> makeFeedUpdaterController(UpdateSettings settings, UpdaterPlatform platform,
                                                                     bool startingUpdater) {
  auto controller = std::make_unique<FeedUpdaterController>(std::move(settings), std::move(platform));
  if (startingUpdater) controller->startUpdater();
  return controller;
}

// missing separates "the host keeps no settings", logged as info, from unusable settings, logged
// as a problem.
void logNoUpdater(UpdateLog& log, const SettingsProblem& problem) {
  if (problem.missing) {
    log.info("No updater: " + problem.reason);
  } else {
    log.problem("No updater: " + problem.reason);
  }
}

}  // namespace orvane::update_framework
