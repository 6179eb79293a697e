// Tests of indexed listings: the direct read's events, through every change and fault.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/linux/calendar/index/index_codec.h"
#include "platform/linux/calendar/index/indexed_listing.h"
#include "platform/linux/calendar/vdir/file_reader.h"

using namespace orvane::calendar_vdir;

namespace orvane::calendar_index {

using namespace orvane::common;

using namespace orvane;

namespace {

namespace fs = std::filesystem;
using std::chrono::nanoseconds;

constexpr double kDay = 86400;
constexpr double kNow = 1773144000;  // 2026-03-10T12:00:00Z

// Formats an instant with gmtime_r, so the text never depends on TZ. The default gives iCalendar's
// UTC form. The other formats drop the Z for zoned or floating text, or keep only the date. All of
// them fit the 32 bytes.
std::string utc(double instant, const char* format = "%Y%m%dT%H%M%SZ") {
  const auto t = static_cast<std::time_t>(instant);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

/// Every field, every double to the last bit, and absent apart from empty.
std::string exactly(const std::vector<CalendarEvent>& events) {
  // An absent field prints as "-" and a present empty one as "[]", so a listing that turns one
  // into the other does not compare equal.
  const auto text = [](const std::optional<std::string>& t) { return t ? "[" + *t + "]" : std::string("-"); };
  std::string out;
  for (const CalendarEvent& e : events) {
    char times[96];
    // %a prints each double as a hexadecimal float, so two times that differ in the last bit give
    // different text.
    std::snprintf(times, sizeof times, "%a %a", e.startDate, e.endDate);
    out += text(e.eventIdentifier) + " " + e.calendarItemIdentifier + " " + text(e.title) + " " + times +
           (e.isAllDay ? " all-day " : " ") + text(e.calendarTitle) + " " + text(e.location) + " " + text(e.notes) +
           "\n";
  }
  return out;
}

// Prepended to calendars whose DTSTART and DTEND carry TZID=Europe/Berlin, with the daylight rules
// such times are resolved against.
const std::string kBerlin =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nDTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

/// Calendar roots of many kinds of files, and random edits of them.
class Root {
 public:
  // One seed gives the same root and the same run of edits on every run.
  explicit Root(unsigned seed) : random_(seed) {}

  std::string calendar(const std::string& body) const {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + body + "END:VCALENDAR\r\n";
  }

  /// DTSTART and DTEND in UTC, in a zone, floating or as dates, and the zone's block.
  std::pair<std::string, std::string> times(double start, double minutes) {
    // `minutes` is a length, so 15 minutes gives an end 900 seconds after the start.
    const double end = start + minutes * 60;
    switch (pick(5)) {
      case 0: return {"DTSTART:" + utc(start) + "\r\nDTEND:" + utc(end) + "\r\n", ""};
      case 1:
        // The UTC wall-clock text is labelled Berlin time, so the event lands at a different
        // instant than `start`. Both reads parse the same file, so they must still agree.
        return {"DTSTART;TZID=Europe/Berlin:" + utc(start, "%Y%m%dT%H%M%S") +
                    "\r\nDTEND;TZID=Europe/Berlin:" + utc(end, "%Y%m%dT%H%M%S") + "\r\n",
                kBerlin};
      // Floating times have no Z and no TZID; iCalendar resolves them in the local zone, which the
      // tests set and edits change through TZ.
      case 2: return {"DTSTART:" + utc(start, "%Y%m%dT%H%M%S") + "\r\nDTEND:" + utc(end, "%Y%m%dT%H%M%S") + "\r\n", ""};
      case 3:
        // All-day events end one to three days after their start date.
        return {"DTSTART;VALUE=DATE:" + utc(start, "%Y%m%d") +
                    "\r\nDTEND;VALUE=DATE:" + utc(start + kDay * (1 + pick(3)), "%Y%m%d") + "\r\n",
                ""};
      // A DURATION of 8 to 27 days instead of DTEND, so such an event overlaps many windows.
      default: return {"DTSTART:" + utc(start) + "\r\nDURATION:P" + std::to_string(8 + pick(20)) + "D\r\n", ""};
    }
  }

  // The summary sometimes has leading and trailing spaces, and location and description are each
  // added in about a third of events. Every listed field thus takes both present and absent forms.
  std::string vevent(const std::string& uid, const std::string& lines) {
    std::string texts =
        "SUMMARY:" + std::string(pick(6) == 0 ? "  Padded  " : "Meeting ") + std::to_string(pick(50)) + "\r\n";
    if (pick(3) == 0) texts += "LOCATION:Room " + std::to_string(pick(400)) + "\r\n";
    if (pick(3) == 0) texts += "DESCRIPTION:Notes\\, with an agenda\\nand more.\r\n";
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\n" + texts + lines + "END:VEVENT\r\n";
  }

  std::string single(const std::string& uid) {
    // pick(2001) - 1000 runs from -1000 to 1000, and times 0.05 day that is -50 to +50 days around
    // kNow. Lengths run from 15 to 120 minutes.
    const auto [lines, zone] = times(kNow + (pick(2001) - 1000.0) * 0.05 * kDay, 15.0 * (1 + pick(8)));
    return calendar(zone + vevent(uid, lines));
  }

  /// Several events without recurrence in one file, some far apart, as an export holds them.
  std::string several(const std::string& uid) {
    std::string body;
    // Two to 61 events per file.
    const int count = 2 + pick(60);
    for (int i = 0; i < count; ++i) {
      // (pick(801) - 400) * 0.2 gives starts from 80 days before to 80 days after kNow, so one
      // file's events fall in windows far apart.
      const auto [lines, zone] = times(kNow + (pick(801) - 400.0) * 0.2 * kDay, 60);
      // About a quarter of the events reuse the file's uid, so one file can hold several events
      // with the same UID.
      body += vevent(pick(4) == 0 ? uid : uid + "-" + std::to_string(i), lines);
    }
    // The Berlin block goes into every such file, whichever time forms its events use.
    return calendar(kBerlin + body);
  }

  std::string series(const std::string& uid) {
    static const char* const rules[] = {"FREQ=WEEKLY;BYDAY=MO,WE",
                                        "FREQ=DAILY;COUNT=40",
                                        "FREQ=MONTHLY;BYDAY=2TU",
                                        "FREQ=YEARLY",
                                        "FREQ=DAILY;INTERVAL=3;UNTIL=20260401T000000Z",
                                        "FREQ=HOURLY;INTERVAL=7;COUNT=300"};
    // The start lies 30 to 329 days before kNow and is floored to a multiple of 900 seconds. For
    // example, 1000 seconds becomes 900.
    const double start = std::floor((kNow - (30 + pick(300)) * kDay) / 900) * 900;
    auto [lines, zone] = times(start, 60);
    // The rules cover open-ended, counted and UNTIL-bounded series at hourly to yearly
    // frequencies.
    lines += std::string("RRULE:") + rules[pick(6)] + "\r\n";
    std::string body = vevent(uid, lines);
    // Half the series get an override for one occurrence.
    if (pick(2) == 0) {
      // The override's RECURRENCE-ID is 5 to 44 whole weeks after the series start, written in
      // UTC. It moves that occurrence to one hour later, lasting an hour.
      const double moved = start + 7 * kDay * (5 + pick(40));
      body += vevent(uid, "RECURRENCE-ID:" + utc(moved) + "\r\nDTSTART:" + utc(moved + 3600) +
                              "\r\nDTEND:" + utc(moved + 7200) + "\r\n");
    }
    return calendar(zone + body);
  }

  std::string anyItem(const std::string& uid) {
    // Of ten outcomes, one is a multi-event file, two are series, one is broken and six are single
    // events.
    switch (pick(10)) {
      case 0: return several(uid);
      case 1:
      case 2: return series(uid);
      // Broken files are either not a calendar at all or a VEVENT cut off in the middle of DTSTART
      // with no END lines.
      case 3: return pick(2) ? "not a calendar\r\n" : calendar("BEGIN:VEVENT\r\nDTSTART:2026");
      default: return single(uid);
    }
  }

  // Parent folders are created, so an edit can add a file to a folder that did not exist.
  // Truncation makes a rewrite a change in place.
  void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }

  // Two of every three folders get a displayname (f % 3 != 2). Files are spread round robin over
  // the folders. A hidden folder, a non-.ics file, a symlink ending in .ics and a FIFO named .ics
  // are added, which both reads must treat alike.
  void generate(const fs::path& root, int files, int folders) {
    for (int f = 0; f < folders; ++f) {
      const fs::path folder = root / ("cal-" + std::to_string(f));
      fs::create_directories(folder);
      if (f % 3 != 2) write(folder / "displayname", "Calendar " + std::to_string(f) + "\n");
    }
    for (int i = 0; i < files; ++i) {
      write(root / ("cal-" + std::to_string(i % folders)) / ("item-" + std::to_string(i) + ".ics"),
            anyItem("item-" + std::to_string(i)));
    }
    write(root / ".hidden" / "hidden.ics", single("hidden"));
    write(root / "cal-0" / "notes.txt", single("not-ics"));
    fs::create_symlink("item-0.ics", root / "cal-0" / "link.ics");
    ::mkfifo((root / "cal-1" / "pipe.ics").c_str(), 0600);
  }

  // is_regular_file follows symlinks, so link.ics is included and the FIFO is not. Sorting fixes
  // the order, so the same seed picks the same file whatever order the directory walk returns.
  std::vector<fs::path> icsFiles(const fs::path& root) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_regular_file() && entry.path().extension() == ".ics") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  /// One random edit of the root; returns what it did.
  std::string edit(const fs::path& root) {
    const auto files = icsFiles(root);
    // The root must hold at least one .ics file. The file is picked before the kind of edit, so
    // the random sequence advances the same way for every kind.
    const fs::path file = files[static_cast<std::size_t>(pick(static_cast<int>(files.size())))];
    // A counter makes each uid distinct, so added and renamed files never take an existing name.
    const std::string uid = "edit-" + std::to_string(edits_++);
    switch (pick(8)) {
      // cal-0 to cal-3 may not exist in a root of fewer folders. The write then creates a new
      // folder.
      case 0: write(root / ("cal-" + std::to_string(pick(4))) / (uid + ".ics"), anyItem(uid)); return "add";
      case 1: write(file, anyItem(uid)); return "change in place";
      case 2: {
        const fs::path to = root / ("cal-" + std::to_string(pick(4))) / (uid + ".ics");
        // The file may move to another folder, which changes its path and the calendar title its
        // events get.
        fs::rename(file, to);
        return "rename " + file.string() + " to " + to.string();
      }
      case 3: fs::remove(file); return "delete";
      case 4: {
        // The same size and the old modification time: only the change time tells.
        struct stat before {};
        ::stat(file.c_str(), &before);
        // The text is rewritten at the same length: one character after "SUMMARY:" is toggled
        // between X and Y, so it always changes.
        std::string text = readAll(file);
        const auto at = text.find("SUMMARY:");
        if (at != std::string::npos && at + 8 < text.size()) text[at + 8] = text[at + 8] == 'X' ? 'Y' : 'X';
        write(file, text);
        // Access and modification times are put back from `before`. The change time cannot be set,
        // so it alone moves forward.
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ::utimensat(AT_FDCWD, file.c_str(), times, 0);
        return "touch with the old time: " + file.string();
      }
      case 5:
        // Changes only a folder's title. The files' events are untouched, but their calendar
        // titles must follow.
        write(root / ("cal-" + std::to_string(pick(4))) / "displayname", "Renamed " + uid + "\n");
        return "change displayname";
      case 6:
        // tzset makes the C library take up the new TZ. This moves floating and local times
        // without any file changing.
        setenv("TZ", pick(2) ? "America/New_York" : "Asia/Tokyo", 1);
        tzset();
        return "change TZ";
      // fs::remove of a displayname that is not there returns false, so this edit can do nothing
      // at all.
      default: fs::remove(root / ("cal-" + std::to_string(pick(4))) / "displayname"); return "remove displayname";
    }
  }

  // Uniform over 0 to n - 1 inclusive, so n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

 private:
  static std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::mt19937 random_;
  // Numbers the edits for their uids.
  int edits_ = 0;
};

class IndexedListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named by process id, so concurrent test processes do not share a root or an
    // index. Leftovers from an earlier run with the same id are removed first.
    home_ = fs::temp_directory_path() / ("index-test-" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_ / "root");
    const char* tz = std::getenv("TZ");
    // TZ is saved so TearDown can restore it, since tests and edits change it.
    savedTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    // A fixed zone makes floating times resolve the same on every machine.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  void TearDown() override {
    fs::remove_all(home_);
    if (savedTz_) {
      setenv("TZ", savedTz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  /// Lists indexed with `workers` threads and directly with one, and expects the same; returns
  /// what the indexed listing did.
  IndexedListingReport expectSameListing(double start, double end, nanoseconds settle = nanoseconds(0),
                                         int workers = 1) {
    IndexedListingReport report;
    // The indexed listing and the direct read see the same root and window. Their results are
    // compared field by field, every double to the last bit.
    const auto indexed = readCalendarEventsIndexed(index(), root(), start, end, &report, settle, workers);
    EXPECT_EQ(exactly(indexed), exactly(readCalendarEvents(root(), start, end)));
    return report;
  }

  void removeIndex() {
    // SQLite keeps -wal and -shm files beside a database. Removing all three leaves the next
    // listing with no index at all.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(index() + suffix);
  }

  std::string root() const { return (home_ / "root").string(); }
  std::string index() const { return (home_ / "cache" / "index.sqlite").string(); }

  fs::path home_;
  std::optional<std::string> savedTz_;
};

// Listings read their files on this many threads, also more than there are files to read.
constexpr int kWorkerCounts[] = {1, 2, 8};

TEST_F(IndexedListingTest, AgreesWithTheDirectReadOnTheAgendaCorpus) {
  // ORVANE_SOURCE_DIR is supplied at build time.
  fs::copy(fs::path(ORVANE_SOURCE_DIR) / "tests/e2e/fixtures/agenda_corpus", root(), fs::copy_options::recursive);
  // Each zone changes how floating and local times in the corpus resolve.
  for (const char* zone : {"Europe/Berlin", "America/New_York"}) {
    setenv("TZ", zone, 1);
    tzset();
    for (const double start : {kNow - 60 * kDay, kNow - 12 * 3600.0, kNow + 20 * kDay}) {
      // A zero-day window starts where it ends.
      for (const double days : {0.0, 1.0, 30.0, 90.0}) {
        SCOPED_TRACE(std::string(zone) + " from " + utc(start) + " for " + std::to_string(days) + " days");
        for (const int workers : kWorkerCounts) {
          SCOPED_TRACE(std::to_string(workers) + " workers");
          // Each worker count starts from no index, so the first run builds it and the second
          // answers from it. Both must use the index and match the direct read.
          removeIndex();
          for (int run = 0; run < 2; ++run) {
            EXPECT_TRUE(expectSameListing(start, start + days * kDay, nanoseconds(0), workers).indexUsed);
          }
        }
      }
    }
  }
}

TEST_F(IndexedListingTest, AgreesWithTheDirectReadRunAfterRunThroughRandomEdits) {
  // Few folders of many files, and more folders of a few files than the walk hands over at once,
  // whose files are read together.
  const struct { int files, folders; } roots[] = {{250, 5}, {300, 150}};
  for (const auto& shape : roots) {
    SCOPED_TRACE(std::to_string(shape.files) + " files in " + std::to_string(shape.folders) + " folders");
    fs::remove_all(root());
    removeIndex();
    // The same seed for both shapes gives the same kinds of items and edits, differing only in
    // layout.
    Root generated(7);
    generated.generate(root(), shape.files, shape.folders);
    const double windows[][2] = {{kNow - 12 * 3600, kNow + 30 * kDay}, {kNow - 3 * kDay, kNow + 7 * kDay}};
    // These listings build the index before the first edit.
    for (const auto& w : windows) expectSameListing(w[0], w[1], nanoseconds(0), 8);
    for (int step = 0; step < 40; ++step) {
      const std::string what = generated.edit(root());
      SCOPED_TRACE("after edit " + std::to_string(step) + ": " + what);
      for (const auto& w : windows) {
        // Each edit is read first by a different number of workers.
        for (int run = 0; run < 2; ++run) {
          // (step + run) % 3 rotates through 1, 2 and 8 workers. One edit is first read by 1 and
          // then by 2, and the next by 2 and then by 8.
          const int workers = kWorkerCounts[static_cast<std::size_t>(step + run) % std::size(kWorkerCounts)];
          // The index must stay usable after every kind of edit, including TZ and displayname
          // changes.
          EXPECT_TRUE(expectSameListing(w[0], w[1], nanoseconds(0), workers).indexUsed);
        }
      }
    }
  }
}

TEST_F(IndexedListingTest, DirectReadsAreTheSameWithAnyNumberOfWorkers) {
  Root generated(17);
  generated.generate(root(), 600, 3);
  // The corpus goes into a subfolder, so the root mixes generated files with the corpus.
  fs::copy(fs::path(ORVANE_SOURCE_DIR) / "tests/e2e/fixtures/agenda_corpus", root() + "/corpus",
           fs::copy_options::recursive);
  for (const double days : {1.0, 30.0, 400.0, 3000.0}) {
    // Windows up to 3000 days expand long series into many occurrences. The one-worker result is
    // the reference.
    const std::string one = exactly(readCalendarEvents(root(), kNow - 12 * 3600, kNow + days * kDay, 1));
    for (const int workers : {2, 8}) {
      SCOPED_TRACE(std::to_string(days) + " days, " + std::to_string(workers) + " workers");
      EXPECT_EQ(exactly(readCalendarEvents(root(), kNow - 12 * 3600, kNow + days * kDay, workers)), one);
    }
  }
}

TEST_F(IndexedListingTest, EventsFromTheIndexCountTowardTheListingsBytesAsReadOnesDo) {
  // Daily series with long titles: together far more than a listing's 16 MiB of events over a
  // year, so the listing ends inside one of them, wherever its events come from.
  Root generated(19);
  // At 4000 bytes of title, 14 series times about 360 days gives over 5000 events and over 20 MB,
  // more than the 16 MiB the earlier comment names.
  const std::string title(4000, 'T');
  for (int i = 0; i < 14; ++i) {
    generated.write(home_ / "root/a" / ("daily-" + std::to_string(100 + i) + ".ics"),
                    generated.calendar("BEGIN:VEVENT\r\nUID:d" + std::to_string(i) +
                                       "\r\nDTSTART:20250101T090000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY\r\n"
                                       "SUMMARY:" +
                                       title + "\r\nEND:VEVENT\r\n"));
  }
  const double start = kNow - 180 * kDay;
  const double end = kNow + 180 * kDay;
  // The count must be cut short: more than 1000 events but fewer than every occurrence in the
  // window.
  const std::size_t listed = readCalendarEvents(root(), start, end).size();
  EXPECT_GT(listed, 1000u);
  EXPECT_LT(listed, 14u * 360);
  for (const int workers : kWorkerCounts) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    removeIndex();
    // A cold index reads all 14 files; a warm one reads none. Both must stop at the same event as
    // the direct read.
    EXPECT_EQ(expectSameListing(start, end, nanoseconds(0), workers).filesRead, 14);
    EXPECT_EQ(expectSameListing(start, end, nanoseconds(0), workers).filesRead, 0);
  }
}

TEST_F(IndexedListingTest, ReadsOnlyWhatChangedOrWhatItsKeptOccurrencesDoNotCover) {
  Root generated(11);
  // A displayname makes the calendar title a listed field from the start.
  generated.write(home_ / "root/a/displayname", "A\n");
  generated.write(home_ / "root/a/one.ics", generated.single("one"));
  generated.write(home_ / "root/a/two.ics", generated.several("two"));
  generated.write(home_ / "root/a/weekly.ics",
                  generated.calendar("BEGIN:VEVENT\r\nUID:w\r\nDTSTART:20260105T090000Z\r\nDTEND:20260105T100000Z\r\n"
                                     "RRULE:FREQ=WEEKLY\r\nSUMMARY:Weekly\r\nEND:VEVENT\r\n"));
  // Bytes that parse as no calendar, so the file yields no events but is still statted.
  generated.write(home_ / "root/a/junk.ics", "\x01\x02 not a calendar");
  generated.write(home_ / "root/a/dense.ics",
                  generated.calendar("BEGIN:VEVENT\r\nUID:d\r\nDTSTART:20260309T000000Z\r\nDURATION:PT1M\r\n"
                                     "RRULE:FREQ=MINUTELY\r\nSUMMARY:Dense\r\nEND:VEVENT\r\n"));
  const double start = kNow - 12 * 3600;
  const double end = kNow + 21 * kDay;

  struct Step {
    const char* what;
    double shift;  // of the window, in days
    int filesRead;
    int filesReadForWindow;
  };
  // The dense series expands past what is kept, so it is read for each window.
  const Step steps[] = {
      {"cold", 0, 5, 1},
      {"warm", 0, 0, 1},
      {"the window a little later, inside what the series keep", 2, 0, 1},
      {"the window past what the series keep", 40, 2, 1},
      {"warm again", 40, 0, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // The shift moves both ends of the 21.5-day window by the same number of days.
    const IndexedListingReport report = expectSameListing(start + step.shift * kDay, end + step.shift * kDay);
    EXPECT_TRUE(report.indexUsed);
    EXPECT_EQ(report.filesRead, step.filesRead);
    EXPECT_EQ(report.filesReadForWindow, step.filesReadForWindow);
  }
}

TEST_F(IndexedListingTest, AFileAddedBesideKeptOnesOfTheSameWeekKeepsThemListed) {
  Root generated(5);
  // {} marks the UID and the SUMMARY. Both files' events fall in the same hour, so their weeks are
  // the same.
  const std::string event =
      "BEGIN:VEVENT\r\nUID:{}\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:{}\r\n"
      "DTSTART:" +
      utc(kNow + 3600) + "\r\nDTEND:" + utc(kNow + 7200) + "\r\nEND:VEVENT\r\n";
  const auto item = [&](const std::string& uid) {
    std::string text = event;
    // Each find takes the first {} left, so the first pass fills the UID and the second the
    // SUMMARY.
    for (int i = 0; i < 2; ++i) text.replace(text.find("{}"), 2, uid);
    return generated.calendar(text);
  };
  generated.write(home_ / "root/a/one.ics", item("one"));
  const double start = kNow - 12 * 3600;
  const double end = kNow + 21 * kDay;
  EXPECT_EQ(expectSameListing(start, end).filesRead, 1);
  // Only an addition to the folder: the week's kept events stay beside the new file's.
  generated.write(home_ / "root/a/two.ics", item("two"));
  // Only the new file is read. The comparison with the direct read shows one.ics's kept events are
  // still listed beside it.
  EXPECT_EQ(expectSameListing(start, end).filesRead, 1);
  EXPECT_EQ(expectSameListing(start, end).filesRead, 0);
}

TEST_F(IndexedListingTest, AFileChangedJustNowIsReadAgainByTheNextListing) {
  Root generated(3);
  generated.write(home_ / "root/a/one.ics", generated.single("one"));
  const double start = kNow - 12 * 3600;
  const double end = kNow + 21 * kDay;
  // Until it settles, each listing reads it for its window, and keeps nothing of it.
  for (int listing = 0; listing < 2; ++listing) {
    // With the full settle time, a file written a moment ago counts as just changed.
    const IndexedListingReport report = expectSameListing(start, end, kIndexSettleTime);
    EXPECT_EQ(report.filesRead, 0);
    EXPECT_EQ(report.filesReadForWindow, 1);
  }
  // A zero settle time lets the same file be kept: it is read once, then taken from the index.
  EXPECT_EQ(expectSameListing(start, end, nanoseconds(0)).filesRead, 1);
  EXPECT_EQ(expectSameListing(start, end, nanoseconds(0)).filesRead, 0);
}

TEST_F(IndexedListingTest, TitlesFollowTheirDisplaynameWithoutNewReadsOfTheFiles) {
  Root generated(5);
  generated.write(home_ / "root/a/one.ics", generated.several("one"));
  const double start = kNow - 30 * kDay;
  const double end = kNow + 30 * kDay;
  expectSameListing(start, end);
  // Titles with padding and an empty title must match the direct read, though no file is read
  // again.
  for (const char* title : {"First\n", "  Second  \n", ""}) {
    generated.write(home_ / "root/a/displayname", title);
    EXPECT_EQ(expectSameListing(start, end).filesRead, 0);
  }
  fs::remove(home_ / "root/a/displayname");
  // With the displayname gone, the direct read's title for the folder is expected, still without a
  // read.
  EXPECT_EQ(expectSameListing(start, end).filesRead, 0);
}

TEST_F(IndexedListingTest, LongWindowsAndWindowsThatEndBeforeTheyStartAreReadDirectly) {
  Root generated(9);
  generated.generate(root(), 40, 2);
  // An 800-day window and a window ending a day before its start skip the index, while a 200-day
  // window uses it.
  EXPECT_FALSE(expectSameListing(kNow - 400 * kDay, kNow + 400 * kDay).indexUsed);
  EXPECT_FALSE(expectSameListing(kNow, kNow - kDay).indexUsed);
  EXPECT_TRUE(expectSameListing(kNow - 100 * kDay, kNow + 100 * kDay).indexUsed);
}

TEST_F(IndexedListingTest, ASeriesThatRunsOutOfItsBudgetOverTheCoverIsReadForEachWindow) {
  // The first second of each day, found among all 86,400 of them, from long before the window:
  // the steps for a file run out some three weeks after the window's start, sooner over the
  // wider time that the index would keep.
  std::string hours, minutes;
  // Builds 0 to 23 for hours and 0 to 59 for minutes and seconds, each comma-separated with no
  // leading comma.
  for (int i = 0; i < 60; ++i) {
    if (i < 24) hours += (i ? "," : "") + std::to_string(i);
    minutes += (i ? "," : "") + std::to_string(i);
  }
  Root generated(13);
  generated.write(home_ / "root/a/heavy.ics",
                  generated.calendar("BEGIN:VEVENT\r\nUID:h\r\nDTSTART:20250101T000000Z"
                                     "\r\nDURATION:PT1M\r\nRRULE:FREQ=DAILY;BYHOUR=" +
                                     hours + ";BYMINUTE=" + minutes + ";BYSECOND=" + minutes +
                                     ";BYSETPOS=1\r\nSUMMARY:Heavy\r\nEND:VEVENT\r\n"));
  for (int run = 0; run < 2; ++run) {
    const IndexedListingReport report = expectSameListing(kNow - 12 * 3600, kNow + 21 * kDay);
    // The file is read for each window, in the warm run as in the first, so nothing of it is kept.
    EXPECT_EQ(report.filesReadForWindow, 1);
  }
}

TEST_F(IndexedListingTest, NotesAreGivenAsFarAsAListingShowsThem) {
  const auto repeated = [](const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  };
  const std::string accent = "\xcc\x81";  // U+0301, which joins the letter before it
  struct Case {
    const char* what;
    std::string notes;
    std::size_t mostBytes;
  };
  const Case cases[] = {
      {"short", "Bring the slides\nand coffee \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", 100},
      {"7 MB of ASCII", repeated("Long notes ", 700'000), 401},
      {"letters of two code points", repeated("e" + accent, 100'000), 401 * 3},
      {"a head that ends inside a character", repeated("a", 65'535) + repeated(accent, 3) + "tail", 401},
      {"characters larger than the head", repeated("a" + repeated(accent, 200), 500), 401 * 401},
  };
  Root generated(17);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string escaped;
    // Newlines are escaped as iCalendar text requires; other bytes go in as they are.
    for (const char ch : c.notes) escaped += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    generated.write(
        home_ / "root/a/notes.ics",
        generated.calendar("BEGIN:VEVENT\r\nUID:n\r\nDTSTART:" + utc(kNow) +
                           "\r\nDURATION:PT1H\r\nSUMMARY:Notes\r\nDESCRIPTION:" + escaped + "\r\nEND:VEVENT\r\n"));
    const auto events = readCalendarEvents(root(), kNow - kDay, kNow + kDay);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_TRUE(events[0].notes);
    // Both sides are cut to 400 characters with the same function, so the read notes must agree
    // with the written ones that far.
    EXPECT_EQ(prefixCharacters(*events[0].notes, 400), prefixCharacters(c.notes, 400));
    EXPECT_LE(events[0].notes->size(), c.mostBytes);
    // The indexed listing must give the same notes, after a cold read of the rewritten file.
    expectSameListing(kNow - kDay, kNow + kDay);
  }
}

TEST(IndexCodec, DamagedBytesDecodeToNothingOrToEventsThatCanBeListed) {
  CalendarEvent event;
  event.eventIdentifier = "uid-1";
  event.calendarItemIdentifier = "uid-1";
  event.title = "Caf\xc3\xa9 with the team";
  event.startDate = kNow;
  event.endDate = kNow + 3600;
  event.calendarTitle = "Work";
  event.location = "Room 4";
  event.notes = "Bring the slides";
  std::string events;
  // 7 matches the id given to the file below.
  for (int i = 0; i < 3; ++i) encodeKeptEvent(7, i, event, "Work", events);
  seal(events);
  IndexedFile file;
  file.name = "one.ics";
  file.id = 7;
  file.stamp = FileStamp{1, 2, 3, 4, 5};
  file.keeping = FileKeeping::cover;
  file.coverStart = kNow - kDay;
  file.coverEnd = kNow + kDay;
  file.weeks = {2930, 2931};
  std::string files;
  encodeFiles({file}, files);

  // The undamaged bytes must decode, so every failure below comes from the damage.
  ASSERT_TRUE(decodeFiles(files));
  ASSERT_TRUE(unsealed(events));
  std::mt19937 random(3);
  int decoded = 0;
  for (int round = 0; round < 20'000; ++round) {
    // Even rounds damage the file list and odd rounds the kept events.
    std::string damaged = round % 2 ? events : files;
    const int changes = 1 + static_cast<int>(random() % 3);
    // One to three flips of a single bit each, at random positions, possibly the same one twice.
    for (int i = 0; i < changes; ++i) damaged[random() % damaged.size()] ^= static_cast<char>(1 << (random() % 8));
    // A quarter of rounds also cut the bytes to a random shorter length, possibly zero.
    if (random() % 4 == 0) damaged.resize(random() % damaged.size());
    if (damaged == (round % 2 ? events : files)) continue;  // two changes that undid each other
    if (round % 2 == 0) {
      // Any damaged file list must fail to decode as a whole.
      EXPECT_FALSE(decodeFiles(damaged));
      continue;
    }
    EXPECT_FALSE(unsealed(damaged));
    // What a checksum cannot tell, as in an index that another program wrote: nothing decoded
    // may be unfit to list.
    damaged.resize(damaged.size() - std::min<std::size_t>(damaged.size(), 8));
    std::string_view bytes = damaged;
    // Decodes from `bytes` until no further event decodes. Whatever does decode must be fit to
    // list.
    while (const std::optional<DecodedEvent> kept = decodeKeptEvent(bytes)) {
      EXPECT_TRUE(isKeepable(kept->event));
      ++decoded;
    }
  }
  // Some damaged records must still decode, so isKeepable is actually exercised.
  EXPECT_GT(decoded, 0);
}

}  // namespace

}  // namespace orvane::calendar_index
