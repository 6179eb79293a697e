#pragma once

// The calendar index's database: an SQLite file (WAL) with a row per calendar folder, which holds
// its title and what each of its .ics files was when it was last read, and rows of the kept
// events of a folder by week of their start. A listing reads in one snapshot; changes go in one
// transaction on a connection of their own, so no reader ever sees half of them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/linux/calendar/index/index_codec.h"
#include "platform/linux/calendar/index/sqlite_ptr.h"
#include "platform/linux/calendar/vdir/root_walk.h"

namespace orvane::calendar_index {

/// Thrown for any failure of the database. A damaged or foreign database is one to rebuild; any
/// other fault (locked, read-only, no room, no folder, a folder or file that another user could
/// change, out of time) leaves it as it is.
struct IndexFault {
  bool damaged = false;
};

/// Makes the index at `path` (created when missing) and its folder private to the user where they
/// are the user's own; false when another user could read or change them, or they are links, and
/// the index is not to be used. Only while no connection to the index is open: closing a file
/// drops every lock that the process holds on it.
bool claimIndexFiles(const std::string& path);

/// A folder's files are kept in parts by a hash of their names, so that a change to a few files
/// rewrites a few parts.
inline constexpr std::size_t kFileParts = 16;
std::size_t filePartOf(std::string_view name);

struct IndexedFolder {
  int64_t id = 0;
  int64_t version = 0;                                  // changes with every write of the folder
  std::optional<calendar_vdir::FileStamp> displayname;  // none: the title is read again
  std::string title;
  std::vector<std::string> parts = std::vector<std::string>(kFileParts);  // encoded files (see decodeFiles)
};

/// The week an event is kept in: that of its start, or one of its own for an event longer than
/// a week, which every listing looks at.
int64_t weekOf(double start, double end);

/// One read snapshot of the index at `path`, which is created when missing. Throws IndexFault, also
/// for a query still running at `deadline`.
class IndexSnapshot {
 public:
  IndexSnapshot(const std::string& path, std::chrono::steady_clock::time_point deadline);
  IndexSnapshot(const IndexSnapshot&) = delete;
  IndexSnapshot& operator=(const IndexSnapshot&) = delete;

  /// What the kept events were read under (see calendarIndexEnvironment); none for a new index.
  std::optional<std::string> environment();
  std::unordered_map<std::string, IndexedFolder> folders();
  /// Calls `take` with the folder of every kept event that may overlap [start, end], and of some
  /// that do not.
  void eventsNear(double start, double end, const std::function<void(int64_t folder, DecodedEvent&&)>& take);
  /// Ends the snapshot.
  void close();

 private:
  std::chrono::steady_clock::time_point deadline_;
  SqlitePtr db_;
  bool hasSchema_ = false;
};

/// One write transaction on the index at `path`; nothing of it is kept unless commit succeeds.
/// Throws IndexFault.
class IndexWriter {
 public:
  /// With `rebuild` the index is emptied and takes `environment`; otherwise it must already be
  /// for `environment`. Queries stop at `deadline`.
  IndexWriter(const std::string& path, const std::string& environment, bool rebuild,
              std::chrono::steady_clock::time_point deadline);
  ~IndexWriter();
  IndexWriter(const IndexWriter&) = delete;
  IndexWriter& operator=(const IndexWriter&) = delete;

  /// The folder's version in the index; none when it is not there.
  std::optional<int64_t> versionOf(const std::string& folder);
  /// Writes a folder (a new version of it, with the parts of its files that changed) and changes
  /// its weeks: the events of the files `removed` leave them, and `added` (encoded events by
  /// week) come in.
  void putFolder(const std::string& name, const IndexedFolder& folder, const std::vector<bool>& changedParts,
                 const std::unordered_set<int64_t>& removed, const std::vector<int64_t>& weeks,
                 const std::map<int64_t, std::string>& added);
  void removeFolder(const std::string& name);
  void commit();

 private:
  /// The folder's row, with the next version; returns its id, and whether it had a row before.
  int64_t putFolderRow(const std::string& name, const IndexedFolder& folder, bool& existed);
  /// The parts of its file list that changed.
  void putFileParts(int64_t id, const IndexedFolder& folder, const std::vector<bool>& changedParts);
  /// Its events in the weeks that changed: those of `removed` files out, `added` in.
  void putWeeks(int64_t id, bool existed, const std::unordered_set<int64_t>& removed, const std::vector<int64_t>& weeks,
                const std::map<int64_t, std::string>& added);
  /// The statement of `sql` (a literal), prepared once per transaction.
  sqlite3_stmt* statement(const char* sql);

  std::chrono::steady_clock::time_point deadline_;
  SqlitePtr db_;
  bool open_ = false;
  std::vector<std::pair<const char*, SqliteStatementPtr>> statements_;
};

}  // namespace orvane::calendar_index
