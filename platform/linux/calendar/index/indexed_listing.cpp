// Answers listings from the index: unchanged files from their kept events, the others read.
#include "platform/linux/calendar/index/indexed_listing.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <glib.h>

#include "platform/linux/calendar/ical/series_expansion.h"
#include "platform/linux/calendar/index/index_database.h"
#include "platform/linux/calendar/index/index_environment.h"
#include "platform/linux/calendar/index/recurrence_quick_look.h"
#include "platform/linux/calendar/vdir/calendar_folders.h"
#include "platform/linux/calendar/vdir/file_reader.h"
#include "platform/linux/calendar/vdir/read_pool.h"
#include "platform/linux/calendar/vdir/root_walk.h"
#include "platform/linux/support/glib_handles.h"
#include "platform/linux/support/user_folders.h"

using namespace orvane::calendar_vdir;
using namespace orvane::calendar_ical;
using namespace orvane::linux_support;

namespace orvane::calendar_index {

namespace {

constexpr double kDay = 86400;
// Longer windows are read directly: the reader cuts very long ones, and they are rare.
constexpr double kLongestIndexedWindow = 366 * kDay;
// A recurring file keeps its occurrences over the window and some time around it, so that the
// next listings, whose windows move on with the clock, still find them.
constexpr double kCoverBefore = 1 * kDay;
constexpr double kCoverAfter = 7 * kDay;
// A series with more occurrences than this in its cover is read for each window instead, as is
// one that ran out of the reader's budget for a file over its cover.
constexpr std::size_t kMostKeptOccurrences = 4096;
// A file whose events cannot recur is read over all of time: wider than any time an event can
// have, and small enough for wall-clock arithmetic.
constexpr double kAllTime = 1e15;
// A file whose events take more memory than this is read for each window instead: a listing
// keeps only so many bytes of events, and all of time could come near that.
constexpr std::size_t kMostKeptEventBytes = 8 << 20;
// What one listing adds to the index, which it holds until it writes a folder: files past this
// are listed as read and kept by a later listing.
constexpr std::size_t kMostAddedEventBytes = 32 << 20;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A folder's reads below both of these are made on the listing's thread (worthWorkers).
constexpr std::size_t kFewReads = 16;
constexpr int64_t kFewReadsBytes = 256 << 10;

int64_t realtimeNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool allKeepable(const std::vector<CalendarEvent>& events) {
  return std::all_of(events.begin(), events.end(), isKeepable);
}

std::size_t bytesOf(const std::vector<CalendarEvent>& events) {
  std::size_t bytes = events.capacity() * sizeof(CalendarEvent);
  const auto text = [](const std::optional<std::string>& t) { return t ? t->capacity() : 0; };
  for (const CalendarEvent& e : events) {
    bytes += text(e.eventIdentifier) + e.calendarItemIdentifier.capacity() + text(e.title) + text(e.calendarTitle) +
             text(e.location) + text(e.notes);
  }
  return bytes;
}

/// One listing: walks the root, takes what the index keeps for unchanged files, reads the rest,
/// and brings the index up to date in one transaction.
class Listing {
 public:
  Listing(const std::string& indexPath, const std::string& root, Window window, IndexedListingReport& report,
          std::chrono::nanoseconds settleTime, int workers)
      : indexPath_(indexPath),
        root_(root),
        window_(window),
        report_(report),
        trustedBeforeNs_(realtimeNs() - settleTime.count()),
        workers_(workers),
        snapshot_(indexPath, deadline_) {}

  std::vector<CalendarEvent> run() {
    environment_ = calendarIndexEnvironment();
    rebuild_ = snapshot_.environment() != environment_;
    if (!rebuild_) folders_ = snapshot_.folders();
    // With folders enough to share among the workers, the thread that lists a known folder stamps
    // its files too; with fewer, a folder's files are stamped on every worker as it is visited.
    std::unordered_set<std::string> known;
    StampedFolders stamped;
    if (folders_.size() >= 2 * static_cast<std::size_t>(workers_)) {
      for (const auto& [name, folder] : folders_) known.insert(name);
      stamped = [&known](const std::string& name) { return known.count(name) > 0; };
    }
    walkCalendarRoot(
        root_, [this](WalkedFolder& folder) { visit(folder); }, workers_, stamped);
    writePendingFolder();
    for (const auto& [name, folder] : folders_) {
      write([&gone = name](IndexWriter& writer) { writer.removeFolder(gone); });
    }
    snapshot_.eventsNear(window_.start, window_.end,
                         [this](int64_t folder, DecodedEvent&& kept) { take(folder, std::move(kept)); });
    snapshot_.close();
    if (rebuild_) write([](IndexWriter&) {});
    if (writer_) {
      try {
        writer_->commit();
      } catch (const IndexFault& fault) {
        // The listing stands; the next one reads these files again.
        damaged_ = fault.damaged;
      }
    }

    std::sort(listed_.begin(), listed_.end(), [](const Listed& a, const Listed& b) {
      return a.position != b.position ? a.position < b.position : a.ordinal < b.ordinal;
    });
    std::vector<CalendarEvent> events;
    events.reserve(listed_.size());
    for (Listed& listed : listed_) events.push_back(std::move(listed.event));
    // The events count toward the listing's bytes in its order, wherever they come from, as they
    // do for a direct read.
    ListingBudget listing;
    chargeListing(listing, events);
    return events;
  }

  /// Whether writing found the index damaged, so that it is to be made anew.
  bool damaged() const { return damaged_; }

 private:
  /// An event in listing order: the file's place in the walk, then the event's in the file.
  struct Listed {
    uint32_t position;
    int64_t ordinal;
    CalendarEvent event;
  };
  /// A file whose kept events are listed, and where it stands.
  struct KeptFile {
    int64_t id;
    uint32_t position;
    bool operator<(const KeptFile& other) const { return id < other.id; }
  };
  /// What the read of a file found.
  struct ReadOutcome {
    bool skipped = false;  // past the listing's time: not read
    bool regular = true;   // false: read for the window only
    FileStamp stamp;
    FileEnd ended = FileEnd::complete;
    FileKeeping keeping = FileKeeping::none;
    double coverStart = -kInfinity;
    double coverEnd = kInfinity;
    std::vector<CalendarEvent> events;  // over the kept time, or the window when none is kept
    // The kept events encoded for the index, by week, in their order (a week for each run of
    // events in the same week); made by the read, so that the listing's thread only appends them.
    std::vector<std::pair<int64_t, std::string>> encoded;
  };
  /// A file that the listing reads: for the index, or for the window only.
  struct FileRead {
    std::string name;
    uint32_t position;
    bool forIndex;
    std::size_t slot;  // of its row in the folder's next file list
    int64_t id;        // of its row, when the read keeps one
    int64_t size;      // in bytes, as its stamp has it; -1: not known
    ReadOutcome outcome;
  };
  /// A folder being walked: what the index has of it, and what it should have.
  struct FolderState {
    const WalkedFolder& walked;
    std::optional<IndexedFolder> known;
    IndexedFolder next;
    std::vector<IndexedFile> nextFiles;
    int64_t nextFileId = 1;
    bool changed = false;
    std::unordered_set<int64_t> removed;
    std::vector<bool> dirtyParts = std::vector<bool>(kFileParts);  // of the file list, by a change
    std::vector<int64_t> weeks;                                    // touched by the changes, in any order
    std::map<int64_t, std::string> added;
  };

  bool trusted(const FileStamp& stamp) const { return stamp.changedNs < trustedBeforeNs_; }
  static bool covers(const IndexedFile& file, const Window& window) {
    return file.coverStart <= window.start && window.end <= file.coverEnd;
  }

  /// Runs one change in the write transaction, which begins with the first change. Once a change
  /// fails nothing more is written; the listing goes on without it.
  template <typename Change>
  void write(Change&& change) {
    if (writerFailed_) return;
    try {
      if (!writer_) writer_.emplace(indexPath_, environment_, rebuild_, deadline_);
      change(*writer_);
    } catch (const IndexFault& fault) {
      writer_.reset();
      writerFailed_ = true;
      damaged_ = damaged_ || fault.damaged;
    }
  }

  /// Lists one folder of the walk: its kept events where its files are unchanged, the others
  /// read, and the folder's new state written when it changed.
  void visit(WalkedFolder& walked) {
    auto node = folders_.extract(walked.name);
    FolderState folder{walked, std::nullopt, {}, {}, 1, false, {}, std::vector<bool>(kFileParts), {}, {}};
    if (node) folder.known = std::move(node.mapped());
    titleFolder(folder);
    const auto folderIndex = static_cast<uint32_t>(folderTitles_.size());
    folderTitles_.push_back(folder.next.title);
    const std::string& title = folderTitles_.back();
    const std::vector<std::vector<IndexedFile>> stored = storedFiles(folder, folderIndex);
    std::vector<KeptFile>& kept = keptByFolder_.emplace_back();
    std::vector<FileRead> reads = matchFiles(folder, stored, kept);
    if (reads.empty()) writePendingFolder();
    readInOrder(
        reads.size(), worthWorkers(reads) ? workers_ : 1,
        [&](std::size_t i) {
          read(folder, title, reads[i]);
          return bytesOf(reads[i].outcome.events);
        },
        [&](std::size_t i) {
          if (i == 0) writePendingFolder();
          take(folder, reads[i]);
          return true;
        });
    std::erase_if(folder.nextFiles, [](const IndexedFile& file) { return file.name.empty(); });
    if (folder.changed) writeFolder(folder);
  }

  /// Whether a folder's reads are worth the workers: a worker costs about as much as reading a few
  /// small files, so a few changed files of known, small sizes are read on the listing's thread.
  static bool worthWorkers(const std::vector<FileRead>& reads) {
    if (reads.size() >= kFewReads) return true;
    int64_t bytes = 0;
    for (const FileRead& file : reads) {
      if (file.size < 0) return true;
      bytes += file.size;
    }
    return bytes > kFewReadsBytes;
  }

  /// The folder's title and its displayname's stamp, kept from the index while that file is
  /// unchanged.
  void titleFolder(FolderState& folder) const {
    const WalkedFolder& walked = folder.walked;
    const IndexedFolder* known = folder.known ? &*folder.known : nullptr;
    folder.next.displayname = walked.displayname && trusted(*walked.displayname) ? walked.displayname : std::nullopt;
    const bool titleKept = known && walked.displayname && known->displayname == walked.displayname;
    folder.next.title = titleKept ? known->title : calendarTitleOf(walked.path);
    folder.changed = !known || known->displayname != folder.next.displayname || known->title != folder.next.title;
  }

  /// The index's file list of the folder, by part; each part is in name order, as the walk is.
  std::vector<std::vector<IndexedFile>> storedFiles(FolderState& folder, uint32_t folderIndex) {
    std::vector<std::vector<IndexedFile>> stored(kFileParts);
    if (!folder.known) return stored;
    const IndexedFolder& known = *folder.known;
    folder.next.version = known.version;
    for (std::size_t part = 0; part < kFileParts; ++part) {
      if (known.parts[part].empty()) continue;
      std::optional<std::vector<IndexedFile>> files = decodeFiles(known.parts[part]);
      if (!files) throw IndexFault{true};
      stored[part] = std::move(*files);
      for (const IndexedFile& file : stored[part]) folder.nextFileId = std::max(folder.nextFileId, file.id + 1);
    }
    folderIndexOfId_.emplace(known.id, folderIndex);
    return stored;
  }

  /// A file of the index that is gone or changed: its row and its events leave the folder.
  static void forget(FolderState& folder, const IndexedFile& row) {
    folder.changed = true;
    folder.dirtyParts[filePartOf(row.name)] = true;
    folder.removed.insert(row.id);
    folder.weeks.insert(folder.weeks.end(), row.weeks.begin(), row.weeks.end());
  }

  /// Sets the walked files against the index's rows (one cursor per part): the kept ones go to
  /// `kept`, ordered by id; the reads the others need are returned in the walk's order.
  std::vector<FileRead> matchFiles(FolderState& folder, const std::vector<std::vector<IndexedFile>>& stored,
                                   std::vector<KeptFile>& kept) {
    std::vector<std::size_t> cursors(kFileParts);
    std::vector<FileRead> reads;
    const std::vector<std::optional<FileStamp>> stamps = stampsOf(folder);
    for (std::size_t i = 0; i < folder.walked.files.size(); ++i) {
      const std::string& name = folder.walked.files[i];
      const std::size_t part = filePartOf(name);
      const std::vector<IndexedFile>& files = stored[part];
      std::size_t& cursor = cursors[part];
      while (cursor < files.size() && files[cursor].name < name) forget(folder, files[cursor++]);
      const IndexedFile* row = cursor < files.size() && files[cursor].name == name ? &files[cursor++] : nullptr;
      const uint32_t position = positions_++;
      if (row && reuse(folder, *row, stamps[i], name, position, kept, reads)) continue;
      if (row) forget(folder, *row);
      // Its row, when the read keeps one, takes this place in the file list.
      reads.push_back(
          {name, position, true, folder.nextFiles.size(), folder.nextFileId++, stamps[i] ? stamps[i]->size : -1, {}});
      folder.nextFiles.emplace_back();
    }
    for (std::size_t part = 0; part < kFileParts; ++part) {
      for (std::size_t i = cursors[part]; i < stored[part].size(); ++i) forget(folder, stored[part][i]);
    }
    std::sort(kept.begin(), kept.end());
    return reads;
  }

  /// The current stamps of a known folder's files, as the walk took them or looked at now on the
  /// listing's workers: in a listing where little changed, that is most of its work. None for
  /// every file of a folder the index does not know, whose files are all read.
  std::vector<std::optional<FileStamp>> stampsOf(const FolderState& folder) const {
    const std::vector<std::string>& files = folder.walked.files;
    std::vector<std::optional<FileStamp>> stamps(files.size());
    if (!folder.known) return stamps;
    if (folder.walked.stamped) return folder.walked.stamps;
    readInOrder(
        files.size(), workers_,
        [&](std::size_t i) {
          stamps[i] = regularFileStamp(folder.walked.fd, files[i]);
          return std::size_t{0};
        },
        [](std::size_t) { return true; });
    return stamps;
  }

  /// Whether the index's row of an unchanged file serves as it is: its events kept, nothing to
  /// list, or a read for the window only while the window lies in its cover.
  bool reuse(FolderState& folder, const IndexedFile& row, const std::optional<FileStamp>& stamp,
             const std::string& name, uint32_t position, std::vector<KeptFile>& kept,
             std::vector<FileRead>& reads) const {
    if (!stamp || row.stamp != stamp) return false;
    if (row.keeping == FileKeeping::allTime || (row.keeping == FileKeeping::cover && covers(row, window_))) {
      kept.push_back({row.id, position});
    } else if (row.keeping == FileKeeping::none && covers(row, window_)) {
      reads.push_back({name, position, false, 0, 0, stamp->size, {}});
    } else if (row.keeping != FileKeeping::spent) {
      return false;
    }
    folder.nextFiles.push_back(row);
    return true;
  }

  /// Writes the folder's new state: only the parts of its file list that changed are made anew.
  void writeFolder(FolderState& folder) {
    std::sort(folder.weeks.begin(), folder.weeks.end());
    folder.weeks.erase(std::unique(folder.weeks.begin(), folder.weeks.end()), folder.weeks.end());
    pendingWrite_ = [this, name = folder.walked.name, next = std::move(folder.next), known = std::move(folder.known),
                     files = std::move(folder.nextFiles), changedParts = folder.dirtyParts,
                     removed = std::move(folder.removed), weeks = std::move(folder.weeks),
                     added = std::move(folder.added)]() mutable {
      encodeParts(next, known, files, changedParts);
      write([&](IndexWriter& writer) {
        // Only over the folder as this listing found it: another listing may have changed it since.
        if (writer.versionOf(name) != (known ? std::optional(known->version) : std::nullopt)) return;
        writer.putFolder(name, next, changedParts, removed, weeks, added);
      });
    };
  }

  /// Writes the folder whose write waits, if any. A folder's write waits for the first take of the
  /// next folder, so that it is made while the workers read that folder's files.
  void writePendingFolder() {
    if (!pendingWrite_) return;
    std::function<void()> pending = std::move(pendingWrite_);
    pendingWrite_ = nullptr;
    pending();
  }

  /// The parts of a folder's file list: those that changed encoded anew from `files`, the others
  /// as the index has them.
  static void encodeParts(IndexedFolder& next, std::optional<IndexedFolder>& known, std::vector<IndexedFile>& files,
                          const std::vector<bool>& changedParts) {
    std::vector<std::vector<IndexedFile>> byPart(kFileParts);
    for (IndexedFile& file : files) {
      const std::size_t part = filePartOf(file.name);
      if (changedParts[part]) byPart[part].push_back(std::move(file));
    }
    for (std::size_t part = 0; part < kFileParts; ++part) {
      if (!changedParts[part]) {
        next.parts[part] = known ? std::move(known->parts[part]) : std::string();
      } else if (!byPart[part].empty()) {
        encodeFiles(byPart[part], next.parts[part]);
      }
    }
  }

  /// Reads a file for the index or for the window, as one of several threads: it touches nothing
  /// but `file`.
  void read(const FolderState& folder, const std::string& title, FileRead& file) const {
    const std::string path = folder.walked.path + "/" + file.name;
    ReadOutcome& got = file.outcome;
    ListingBudget budget = readBudget();
    if (!file.forIndex) {
      got.events = readCalendarFile(path, title, window_.start, window_.end, budget);
      return;
    }
    if (outOfTime()) {
      got.skipped = true;  // as the reader skips files past a listing's time
      return;
    }
    std::string bytes;
    // Up to the reader's own size limit: a larger file is not readable here and is read for each
    // window.
    const FileContent content = readFileAt(folder.walked.fd, file.name, kMaxCalendarFileBytes, bytes);
    got.regular = content.regular;
    if (!content.regular) {
      // Not a file that can be kept (a FIFO, a folder, a broken link): the reader decides.
      got.events = readCalendarFile(path, title, window_.start, window_.end, budget);
      return;
    }
    got.stamp = content.stamp;
    const bool readable = content.readable;
    if (!trusted(got.stamp)) {
      // Changed just now, so it may change again unseen: the next listing reads it anyway, and
      // this one reads it for the window only, with nothing to keep or write.
      got.regular = false;
      if (readable)
        got.events = readCalendarBytesUncut(bytes, path, title, window_.start, window_.end, budget, got.ended);
      return;
    }
    const Window cover{window_.start - kCoverBefore, window_.end + kCoverAfter};
    const bool allTime = readable && !mayHoldRecurrence(bytes);
    if (readable) {
      got.events = allTime ? readCalendarBytesUncut(bytes, path, title, -kAllTime, kAllTime, budget, got.ended)
                           : readCalendarBytesUncut(bytes, path, title, cover.start, cover.end, budget, got.ended);
    }
    if (got.ended == FileEnd::outOfTime) return;
    decideKeeping(got, readable ? &bytes : nullptr, allTime, cover, path, title);
    if (got.keeping == FileKeeping::allTime || got.keeping == FileKeeping::cover) encodeKept(got, file.id, title);
  }

  /// How a file read for the index is kept, from what its read over `cover` (or over all of time)
  /// found; `bytes` is none for a file that could not be read.
  void decideKeeping(ReadOutcome& got, const std::string* bytes, bool allTime, const Window& cover,
                     const std::string& path, const std::string& title) const {
    const bool readable = bytes != nullptr;
    const bool keepable = readable && got.ended == FileEnd::complete && allKeepable(got.events) &&
                          bytesOf(got.events) <= kMostKeptEventBytes;
    if (got.ended == FileEnd::refused) {
      // A parse that alone spends the reader's steps lists nothing, whatever the window: kept as
      // spent, the file costs a stat until it changes.
      got.keeping = FileKeeping::spent;
      got.events.clear();
    } else if (keepable && allTime) {
      got.keeping = FileKeeping::allTime;
    } else if (keepable && got.events.size() <= kMostKeptOccurrences) {
      got.keeping = FileKeeping::cover;
      got.coverStart = cover.start;
      got.coverEnd = cover.end;
    } else {
      // Read for each window while the stamp holds: a file that ran out of its budget over the
      // cover may not over a window. A heavy series is looked at again once the window leaves
      // its cover. This time it is read for the window, from the same bytes.
      got.keeping = FileKeeping::none;
      if (readable && !allTime) {
        got.coverStart = cover.start;
        got.coverEnd = cover.end;
      }
      got.events.clear();
      if (readable) {
        ListingBudget forWindow = readBudget();
        FileEnd ended = FileEnd::complete;
        got.events = readCalendarBytesUncut(*bytes, path, title, window_.start, window_.end, forWindow, ended);
      }
    }
  }

  /// Takes what a read found, in the walk's order, on the listing's thread.
  void take(FolderState& folder, FileRead& file) {
    ReadOutcome& got = file.outcome;
    if (!file.forIndex || !got.regular) {
      ++report_.filesReadForWindow;
      list(file.position, got.events);
      return;
    }
    if (got.skipped) return;
    ++report_.filesRead;
    if (got.ended == FileEnd::outOfTime) {
      // Cut short by the clock, which no other read repeats: listed as read, kept nowhere, and
      // read again next time.
      listWithin(file.position, got.events);
      return;
    }
    IndexedFile row;
    row.name = file.name;
    row.id = file.id;
    row.stamp = got.stamp;
    row.keeping = got.keeping;
    row.coverStart = got.coverStart;
    row.coverEnd = got.coverEnd;
    const bool forWindow = row.keeping == FileKeeping::none;
    if (!forWindow && !got.events.empty()) {
      addedBytes_ += bytesOf(got.events);
      if (addedBytes_ > kMostAddedEventBytes) {
        listWithin(file.position, got.events);
        return;
      }
    }
    if (!forWindow) {
      for (auto& [week, bytes] : got.encoded) {
        if (row.weeks.empty() || row.weeks.back() != week) row.weeks.push_back(week);
        folder.added[week] += bytes;
      }
    }
    std::sort(row.weeks.begin(), row.weeks.end());
    row.weeks.erase(std::unique(row.weeks.begin(), row.weeks.end()), row.weeks.end());
    folder.weeks.insert(folder.weeks.end(), row.weeks.begin(), row.weeks.end());
    folder.changed = true;
    folder.dirtyParts[filePartOf(file.name)] = true;
    folder.nextFiles[file.slot] = std::move(row);
    if (forWindow) {
      ++report_.filesReadForWindow;
      list(file.position, got.events);
    } else {
      listWithin(file.position, got.events);
    }
  }

  /// Encodes the events to keep of a file whose row will have `id`, into runs of events of the
  /// same week.
  static void encodeKept(ReadOutcome& got, int64_t id, const std::string& title) {
    int64_t ordinal = 0;
    for (const CalendarEvent& event : got.events) {
      const int64_t week = weekOf(event.startDate, event.endDate);
      if (got.encoded.empty() || got.encoded.back().first != week) got.encoded.emplace_back(week, std::string());
      encodeKeptEvent(id, ordinal++, event, title, got.encoded.back().second);
    }
  }

  /// A budget for one file's read: the listing's time, and event bytes of its own. The listing's
  /// event bytes are taken from what it lists, in its order, once it is whole.
  ListingBudget readBudget() const {
    ListingBudget budget;
    budget.deadline = deadline_;
    return budget;
  }

  /// Lists the events of a file read for the window.
  void list(uint32_t position, std::vector<CalendarEvent>& events) {
    int64_t ordinal = 0;
    for (CalendarEvent& event : events) listed_.push_back({position, ordinal++, std::move(event)});
  }

  bool outOfTime() const { return std::chrono::steady_clock::now() > deadline_; }

  /// Lists the events of a file that overlap the window.
  void listWithin(uint32_t position, std::vector<CalendarEvent>& events) {
    int64_t ordinal = 0;
    for (CalendarEvent& event : events) {
      if (overlaps(event.startDate, event.endDate, window_)) listed_.push_back({position, ordinal, std::move(event)});
      ++ordinal;
    }
  }

  void take(int64_t folderId, DecodedEvent&& kept) {
    CalendarEvent& event = kept.event;
    const auto folder = folderIndexOfId_.find(folderId);
    if (folder == folderIndexOfId_.end() || !overlaps(event.startDate, event.endDate, window_)) return;
    const std::vector<KeptFile>& files = keptByFolder_[folder->second];
    const auto file = std::lower_bound(files.begin(), files.end(), KeptFile{kept.file, 0});
    if (file == files.end() || file->id != kept.file) return;
    if (kept.titledByFolder) event.calendarTitle = folderTitles_[folder->second];
    listed_.push_back({file->position, kept.ordinal, std::move(event)});
  }

  const std::string& indexPath_;
  const std::string& root_;
  const Window window_;
  IndexedListingReport& report_;
  const int64_t trustedBeforeNs_;
  const int workers_;
  const std::chrono::steady_clock::time_point deadline_ = ListingBudget().deadline;  // the listing's
  IndexSnapshot snapshot_;
  std::string environment_;
  bool rebuild_ = false;
  std::unordered_map<std::string, IndexedFolder> folders_;  // known folders not walked yet
  std::optional<IndexWriter> writer_;
  std::function<void()> pendingWrite_;  // of the last folder visited, which waits (writePendingFolder)
  bool writerFailed_ = false;
  bool damaged_ = false;
  std::vector<std::string> folderTitles_;
  std::unordered_map<int64_t, uint32_t> folderIndexOfId_;  // of the folders found in the index
  std::vector<std::vector<KeptFile>> keptByFolder_;        // by folder index, ordered by id
  uint32_t positions_ = 0;
  std::size_t addedBytes_ = 0;  // of the events read for the index
  std::vector<Listed> listed_;
};

/// Removes a damaged index so that the next attempt builds a new one.
bool removeIndex(const std::string& path) {
  for (const char* suffix : {"-wal", "-shm"}) ::unlink((path + suffix).c_str());
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

std::vector<CalendarEvent> readCalendarEventsIndexed(const std::string& indexPath, const std::string& root,
                                                     double start, double end, IndexedListingReport* report,
                                                     std::chrono::nanoseconds settleTime, int workers) {
  IndexedListingReport unused;
  IndexedListingReport& done = report ? *report : unused;
  done = {};
  if (end >= start && end - start <= kLongestIndexedWindow) {
    const GCharPtr folder(g_path_get_dirname(indexPath.c_str()));
    g_mkdir_with_parents(folder.get(), 0700);
    for (int attempt = 0; attempt < 2 && claimIndexFiles(indexPath); ++attempt) {
      try {
        Listing listing(indexPath, root, Window{start, end}, done, settleTime, workers);
        std::vector<CalendarEvent> events = listing.run();
        done.indexUsed = true;
        if (listing.damaged()) removeIndex(indexPath);
        return events;
      } catch (const IndexFault& fault) {
        done = {};
        if (!fault.damaged || !removeIndex(indexPath)) break;
      }
    }
  }
  return readCalendarEvents(root, start, end, workers);
}

std::string calendarIndexPath() { return userFolderPath(UserFolder::cache) + "/orvane/calendar-index.sqlite"; }

}  // namespace orvane::calendar_index
