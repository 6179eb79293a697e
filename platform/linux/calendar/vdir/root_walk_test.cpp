// Tests of the root walk: every folder once, in name order, listed and stamped alike on any workers.
#include "platform/linux/calendar/vdir/root_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace orvane::calendar_vdir {

namespace {

namespace fs = std::filesystem;

class RootWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("root-walk-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    // More folders than the walk opens at once, so that it takes several batches.
    for (int f = 0; f < 150; ++f) {
      const fs::path folder = root_ / ("cal-" + std::to_string(1000 + f));
      fs::create_directories(folder);
      for (int i = 0; i < f % 4; ++i) std::ofstream(folder / ("item-" + std::to_string(i) + ".ics")) << "x";
      std::ofstream(folder / "notes.txt") << "x";
    }
    fs::create_directories(root_ / "cal-1007" / "sub.ics");  // a folder by an .ics name: listed, not regular
    fs::create_directories(root_ / ".hidden");
    std::ofstream(root_ / "cal-2000") << "a file, not a folder";
  }
  void TearDown() override { fs::remove_all(root_); }

  /// What a walk with `workers` visits, one line per folder: its name, files and stamps.
  std::vector<std::string> walked(int workers, const StampedFolders& stamped) {
    std::vector<std::string> lines;
    walkCalendarRoot(
        root_.string(),
        [&](WalkedFolder& folder) {
          EXPECT_EQ(folder.path, root_.string() + "/" + folder.name);
          EXPECT_GE(::fcntl(folder.fd, F_GETFD), 0);
          std::string line = folder.name + (folder.stamped ? " stamped:" : ":");
          EXPECT_EQ(folder.stamps.size(), folder.stamped ? folder.files.size() : 0u);
          for (std::size_t i = 0; i < folder.files.size(); ++i) {
            line += " " + folder.files[i];
            if (folder.stamped) line += folder.stamps[i] == regularFileStamp(folder.fd, folder.files[i]) ? "=" : "!";
            if (folder.stamped && !folder.stamps[i]) line += "(none)";
          }
          lines.push_back(line);
        },
        workers, stamped);
    return lines;
  }

  fs::path root_;
};

TEST_F(RootWalkTest, VisitsEveryFolderOnceInNameOrderWithAnyWorkers) {
  const std::set<std::string> stampedNames = {"cal-1003", "cal-1007", "cal-1100", "cal-1149"};
  const StampedFolders stamped = [&](const std::string& name) { return stampedNames.count(name) > 0; };
  const std::vector<std::string> one = walked(1, stamped);
  ASSERT_EQ(one.size(), 150u);
  EXPECT_EQ(one.front(), "cal-1000:");
  EXPECT_EQ(one[3], "cal-1003 stamped: item-0.ics= item-1.ics= item-2.ics=");
  EXPECT_EQ(one[7], "cal-1007 stamped: item-0.ics= item-1.ics= item-2.ics= sub.ics=(none)");
  EXPECT_EQ(one.back(), "cal-1149 stamped: item-0.ics=");
  for (const int workers : {2, 3, 8}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    EXPECT_EQ(walked(workers, stamped), one);
  }
  EXPECT_EQ(walked(2, nullptr)[3], "cal-1003: item-0.ics item-1.ics item-2.ics");
}

}  // namespace

}  // namespace orvane::calendar_vdir
