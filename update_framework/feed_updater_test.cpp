// Tests the updater controller and its schedule over a scripted platform.
#include <gtest/gtest.h>

#include <deque>

#include "update_framework/check_schedule.h"
#include "update_framework/feed_updater.h"

namespace orvane::update_framework {

namespace {

// The platform as the tests drive it: nothing happens until the test runs the host's loop,
// fires the timer or completes a fetch.
struct FakeWorld {
  // Posted work runs first in, first out, and only when a test calls runPosted.
  std::deque<std::function<void()>> posted;
  // A single slot, like a host with one timer: setTimer replaces whatever was pending, and
  // cancelTimer empties the slot.
  std::optional<std::pair<std::chrono::seconds, std::function<void()>>> timer;
  std::vector<std::function<void(FetchResult)>> fetches;
  std::vector<Notice> notices;
  std::vector<std::string> log;

  void runPosted() {
    // The loop also runs work that queued work posts itself, until the queue is empty.
    while (!posted.empty()) {
      auto work = std::move(posted.front());
      posted.pop_front();
      work();
    }
  }
  void fireTimer() {
    ASSERT_TRUE(timer);
    // The callback is moved out and the slot cleared before it runs, so the setTimer inside
    // CheckSchedule::due fills the slot afresh and the test can see the timer re-armed.
    auto work = std::move(timer->second);
    timer.reset();
    work();
  }
};

struct FakeHost : HostLoop {
  explicit FakeHost(FakeWorld& w) : world(w) {}
  void post(std::function<void()> work) override { world.posted.push_back(std::move(work)); }
  void setTimer(std::chrono::seconds delay, std::function<void()> work) override {
    world.timer.emplace(delay, std::move(work));
  }
  void cancelTimer() override { world.timer.reset(); }
  FakeWorld& world;
};

struct FakeFetcher : FeedFetcher {
  explicit FakeFetcher(FakeWorld& w) : world(w) {}
  void fetch(std::function<void(FetchResult)> done) override { world.fetches.push_back(std::move(done)); }
  FakeWorld& world;
};

struct FakeNotifier : UserNotifier {
  explicit FakeNotifier(FakeWorld& w) : world(w) {}
  void show(Notice notice) override { world.notices.push_back(std::move(notice)); }
  FakeWorld& world;
};

struct FakeLog : UpdateLog {
  explicit FakeLog(FakeWorld& w) : world(w) {}
  void info(const std::string& line) override { world.log.push_back(line); }
  void problem(const std::string& line) override { world.log.push_back("problem: " + line); }
  FakeWorld& world;
};

// All four fakes share one world, in the order host, fetcher, notifier, log.
UpdaterPlatform platformOf(FakeWorld& world) {
  return {std::make_unique<FakeHost>(world), std::make_unique<FakeFetcher>(world),
          std::make_unique<FakeNotifier>(world), std::make_unique<FakeLog>(world)};
}

UpdateSettings settingsWith(std::chrono::seconds interval) {
  return {"https://o.app/feed.xml", "1.0", interval, "Orvane"};
}

const std::string kNewer =
    "<rss><channel><item><version>2.0</version><link>https://o.app/2.0</link></item></channel></rss>";
const std::string kSame = "<rss><channel><item><version>1.0</version></item></channel></rss>";

TEST(CheckSchedule, ChecksFirstOnTheHostsLoopThenEveryIntervalOfAtLeastAnHour) {
  struct Case {
    long long interval;
    std::optional<long long> every;  // none: no automatic checks
  };
  // 7200 is kept, 5 is raised to the one-hour floor of 3600, and 0 disables the checks.
  for (const auto& [interval, every] : {Case{7200, 7200}, Case{5, 3600}, Case{0, std::nullopt}}) {
    SCOPED_TRACE(interval);
    FakeWorld world;
    FakeHost host(world);
    int checks = 0;
    {
      CheckSchedule schedule(host, std::chrono::seconds(interval), [&] { ++checks; });
      schedule.start();
      EXPECT_EQ(checks, 0);  // never within start
      if (!every) {
        EXPECT_FALSE(world.timer);
        // Leaves the block, destroying a schedule that never set a timer.
        continue;
      }
      ASSERT_TRUE(world.timer);
      // The first check waits for the host's loop, with a zero delay, instead of running inside
      // start.
      EXPECT_EQ(world.timer->first.count(), 0);
      for (int i = 1; i <= 3; ++i) {
        world.fireTimer();
        EXPECT_EQ(checks, i);
        ASSERT_TRUE(world.timer);
        EXPECT_EQ(world.timer->first.count(), *every);
      }
    }
    // Destroying the schedule cancelled its pending timer.
    EXPECT_FALSE(world.timer);  // stopped with the schedule
  }
}

TEST(FeedUpdater, TellsTheUserOnTheHostsThreadWhatEachCheckFound) {
  struct Case {
    const char* name;
    // When true the controller is started and the first timer firing is the check. When false no
    // timer exists and checkForUpdates starts the check.
    bool started;  // an automatic check, else one the user asked for
    FetchResult fetched;
    std::optional<std::string> summary;
  };
  const Case cases[] = {
      {"asked, newer", false, kNewer, "Orvane 2.0 is available"},
      {"asked, same", false, kSame, "Orvane is up to date"},
      {"asked, failed", false, CheckFailed{"down"}, "Orvane could not check for updates"},
      {"automatic, newer", true, kNewer, "Orvane 2.0 is available"},
      {"automatic, same", true, kSame, std::nullopt},
      {"automatic, failed", true, CheckFailed{"down"}, std::nullopt},
  };
  for (const auto& [name, started, fetched, summary] : cases) {
    SCOPED_TRACE(name);
    FakeWorld world;
    auto controller = makeFeedUpdaterController(settingsWith(std::chrono::hours(24)), platformOf(world), started);
    if (started) {
      // The first timer has a zero delay; firing it runs the automatic check and re-arms for 24
      // hours.
      world.fireTimer();
    } else {
      controller->checkForUpdates(nullptr);
    }
    ASSERT_EQ(world.fetches.size(), 1u);
    // The test completes the fetch itself, standing in for the fetcher's thread. The result is
    // only posted to the host.
    world.fetches[0](fetched);
    EXPECT_TRUE(world.notices.empty());  // not on the fetcher's thread
    world.runPosted();
    ASSERT_EQ(world.notices.size(), summary ? 1u : 0u);
    if (summary) {
      EXPECT_EQ(world.notices[0].summary, *summary);
    }
  }
}

TEST(FeedUpdater, DropsOutcomesThatArriveAfterTheController) {
  FakeWorld world;
  auto controller = makeFeedUpdaterController(settingsWith(std::chrono::hours(24)), platformOf(world), true);
  // A user check is in flight when the controller is destroyed. The timer is cancelled, and the
  // outcome that arrives later is posted and then dropped because stopped is set.
  controller->checkForUpdates(nullptr);
  controller.reset();
  EXPECT_FALSE(world.timer);
  ASSERT_EQ(world.fetches.size(), 1u);
  world.fetches[0](kNewer);
  // This frees the fetch callback, so the posted outcome holds the Updater's last reference and
  // releases it inside runPosted.
  world.fetches.clear();  // the fetcher lets go of its callback; the updater lives on in the outcome
  world.runPosted();
  EXPECT_TRUE(world.notices.empty());
}

TEST(FeedUpdater, LogsWhatItDoesAndWhyThereIsNone) {
  FakeWorld world;
  // A two-hour interval is logged as "every 7200 s".
  auto controller = makeFeedUpdaterController(settingsWith(std::chrono::hours(2)), platformOf(world), true);
  controller->checkForUpdates(nullptr);
  world.fetches[0](kNewer);
  world.runPosted();
  FakeLog log(world);
  // SettingsProblem's fields are the reason, then whether the settings are missing; the second
  // call shows the "problem: " prefix that FakeLog adds.
  logNoUpdater(log, SettingsProblem{"gone", true});
  logNoUpdater(log, SettingsProblem{"bad", false});
  // The start, the check and its outcome are logged in that order; showing the notice adds no log
  // line.
  EXPECT_EQ(world.log, (std::vector<std::string>{
                           "Updater started for https://o.app/feed.xml; automatic checks every 7200 s",
                           "User-initiated update check of https://o.app/feed.xml",
                           "Update check: 2.0 is available",
                           "No updater: gone",
                           "problem: No updater: bad",
                       }));
}

}  // namespace

}  // namespace orvane::update_framework
