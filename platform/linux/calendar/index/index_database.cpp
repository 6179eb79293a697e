// The index's SQLite database: its private files, read snapshots and write transactions.
#include "platform/linux/calendar/index/index_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include <glib.h>

#include "platform/linux/support/glib_handles.h"
#include "platform/linux/support/posix_handles.h"

using namespace orvane::calendar_vdir;
using namespace orvane::linux_support;

namespace orvane::calendar_index {

namespace {

constexpr int64_t kApplicationId = 0x4f52564e;  // "ORVN"
constexpr int64_t kSchemaVersion = 3;
// How long a listing waits for a lock before it does without the index.
constexpr int kBusyMilliseconds = 100;
constexpr double kWeekSeconds = 7 * 86400.0;
constexpr int64_t kLongEventsWeek = std::numeric_limits<int64_t>::min();

constexpr const char* kSchema = R"(
CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;
CREATE TABLE folders(name BLOB PRIMARY KEY, id INTEGER NOT NULL UNIQUE, version INTEGER NOT NULL,
  displayname BLOB, title TEXT NOT NULL);
CREATE TABLE fileparts(folder INTEGER NOT NULL, part INTEGER NOT NULL, files BLOB NOT NULL,
  PRIMARY KEY(folder, part));
CREATE TABLE weeks(id INTEGER PRIMARY KEY, week INTEGER NOT NULL, folder INTEGER NOT NULL, events BLOB NOT NULL,
  UNIQUE(week, folder));
)";

bool isDamage(int code) {
  switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_ERROR:
    case SQLITE_MISMATCH:
    case SQLITE_CONSTRAINT:
    case SQLITE_RANGE: return true;
    default: return false;
  }
}

[[noreturn]] void fail(int code) { throw IndexFault{isDamage(code)}; }

void check(int code) {
  if (code != SQLITE_OK) fail(code);
}

int pastDeadline(void* deadline) {
  return std::chrono::steady_clock::now() > *static_cast<const std::chrono::steady_clock::time_point*>(deadline);
}

/// The database at `path`, not through a link; any query stops once `deadline` has passed.
SqlitePtr openDatabase(const std::string& path, const std::chrono::steady_clock::time_point& deadline) {
  sqlite3* raw = nullptr;
  const int code =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
  SqlitePtr db(raw);
  check(code);
  sqlite3_extended_result_codes(db.get(), 1);
  // Nothing in the file runs: no views, no triggers, no functions named by its schema.
  for (const int option :
       {SQLITE_DBCONFIG_ENABLE_VIEW, SQLITE_DBCONFIG_ENABLE_TRIGGER, SQLITE_DBCONFIG_TRUSTED_SCHEMA}) {
    check(sqlite3_db_config(db.get(), option, 0, nullptr));
  }
  check(sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr));
  sqlite3_progress_handler(db.get(), 1000, pastDeadline, const_cast<std::chrono::steady_clock::time_point*>(&deadline));
  check(sqlite3_busy_timeout(db.get(), kBusyMilliseconds));
  // The (empty) log file stays when the last connection closes, so the next listing need not
  // make it anew.
  int persist = 1;
  sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  return db;
}

SqliteStatementPtr prepareOn(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  const int code = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  SqliteStatementPtr statement(raw);
  check(code);
  return statement;
}

/// Steps once: true with a row, false when done.
bool step(sqlite3_stmt* statement) {
  const int code = sqlite3_step(statement);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  sqlite3_reset(statement);
  fail(code);
}

void run(sqlite3_stmt* statement) {
  while (step(statement)) {
  }
  sqlite3_reset(statement);
}

void execute(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr)); }

int64_t integerOf(sqlite3* db, const char* sql) {
  const SqliteStatementPtr statement = prepareOn(db, sql);
  const int64_t value = step(statement.get()) ? sqlite3_column_int64(statement.get(), 0) : 0;
  run(statement.get());
  return value;
}

/// The schema of a database as one text: every table and index, with the statement that made it.
std::string schemaOf(sqlite3* db) {
  const SqliteStatementPtr statement =
      prepareOn(db, "SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_schema ORDER BY type, name");
  std::string text;
  while (step(statement.get())) {
    for (int column = 0; column < 4; ++column) {
      const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), column));
      text.append(value ? value : "", static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), column)));
      text += '\x1f';
    }
    text += '\x1e';
  }
  return text;
}

/// The schema as this program makes it.
const std::string& ourSchema() {
  static const std::string schema = [] {
    sqlite3* raw = nullptr;
    const int code = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr);
    const SqlitePtr db(raw);
    check(code);
    execute(db.get(), kSchema);
    return schemaOf(db.get());
  }();
  return schema;
}

/// Whether the database holds this index: false for one that holds nothing yet; a fault for one
/// that holds something else, or this index's tables in any other shape.
bool isIndex(sqlite3* db) {
  const int64_t application = integerOf(db, "PRAGMA application_id");
  const int64_t version = integerOf(db, "PRAGMA user_version");
  if (application == kApplicationId && version == kSchemaVersion) {
    if (schemaOf(db) != ourSchema()) throw IndexFault{true};
    return true;
  }
  if (application == 0 && version == 0 && integerOf(db, "SELECT count(*) FROM sqlite_schema") == 0) return false;
  throw IndexFault{true};
}

void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
  check(sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC));
}

void bindBlob(sqlite3_stmt* statement, int index, std::string_view bytes) {
  check(sqlite3_bind_blob(statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC));
}

std::string bytesOf(sqlite3_stmt* statement, int column) {
  const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
  return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

std::optional<std::string> optionalText(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return std::string(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

std::string stampBytes(const FileStamp& stamp) {
  const int64_t fields[] = {stamp.device, stamp.inode, stamp.size, stamp.modifiedNs, stamp.changedNs};
  return std::string(reinterpret_cast<const char*>(fields), sizeof fields);
}

std::optional<FileStamp> stampFrom(sqlite3_stmt* statement, int column) {
  int64_t fields[5];
  if (sqlite3_column_type(statement, column) != SQLITE_BLOB ||
      static_cast<std::size_t>(sqlite3_column_bytes(statement, column)) != sizeof fields) {
    return std::nullopt;
  }
  std::memcpy(fields, sqlite3_column_blob(statement, column), sizeof fields);
  return FileStamp{fields[0], fields[1], fields[2], fields[3], fields[4]};
}

void bindStamp(sqlite3_stmt* statement, int index, const std::optional<FileStamp>& stamp, std::string& holder) {
  if (!stamp) {
    check(sqlite3_bind_null(statement, index));
    return;
  }
  holder = stampBytes(*stamp);
  bindBlob(statement, index, holder);
}

/// The events of a week's sealed `bytes` whose file is not in `removed`, as they are.
void keepEvents(std::string_view sealed, const std::unordered_set<int64_t>& removed, std::string& out) {
  const std::optional<std::string_view> content = unsealed(sealed);
  if (!content) throw IndexFault{true};
  std::string_view bytes = *content;
  while (!bytes.empty()) {
    const std::string_view rest = bytes;
    const std::optional<int64_t> file = fileOfKeptEvent(bytes);
    if (!file || !skipKeptEvent(bytes)) throw IndexFault{true};
    if (!removed.count(*file)) out.append(rest.substr(0, rest.size() - bytes.size()));
  }
}

/// Whether the index's folder is the user's own and no one else may change what it holds. A
/// folder that others may read is closed to them, and the user's own rights stay as they are.
bool isPrivateFolder(const std::string& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & (S_IWGRP | S_IWOTH))) {
    return false;
  }
  return (info.st_mode & 077) == 0 || ::chmod(folder.c_str(), info.st_mode & 0700) == 0;
}

/// Opens (with `create`, makes) one of the index's files as a regular file of the user's own that
/// no one else may read, never through a link. True too when it is missing and not to be made.
bool isPrivateFile(const std::string& path, bool create) {
  const UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0), 0600));
  if (!fd.valid()) return !create && errno == ENOENT;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return false;
  return (info.st_mode & 077) == 0 || ::fchmod(fd.get(), info.st_mode & 0700) == 0;
}

}  // namespace

bool claimIndexFiles(const std::string& path) {
  const GCharPtr folder(g_path_get_dirname(path.c_str()));
  // The log and shared-memory files that SQLite makes take the mode of the database file.
  return isPrivateFolder(folder.get()) && isPrivateFile(path, true) && isPrivateFile(path + "-wal", false) &&
         isPrivateFile(path + "-shm", false);
}

std::size_t filePartOf(std::string_view name) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash % kFileParts;
}

int64_t weekOf(double start, double end) {
  if (std::max(start, end) - start > kWeekSeconds) return kLongEventsWeek;
  return static_cast<int64_t>(std::floor(start / kWeekSeconds));
}

IndexSnapshot::IndexSnapshot(const std::string& path, std::chrono::steady_clock::time_point deadline)
    : deadline_(deadline), db_(openDatabase(path, deadline_)) {
  // WAL lets a listing read while another writes; the mode stays with the file.
  const SqliteStatementPtr mode = prepareOn(db_.get(), "PRAGMA journal_mode = WAL");
  if (!step(mode.get()) || optionalText(mode.get(), 0) != "wal") throw IndexFault{false};
  run(mode.get());
  execute(db_.get(), "BEGIN");
  hasSchema_ = isIndex(db_.get());
}

std::optional<std::string> IndexSnapshot::environment() {
  if (!hasSchema_) return std::nullopt;
  const SqliteStatementPtr statement = prepareOn(db_.get(), "SELECT value FROM meta WHERE key = 'environment'");
  std::optional<std::string> value;
  if (step(statement.get())) value = optionalText(statement.get(), 0);
  run(statement.get());
  return value;
}

std::unordered_map<std::string, IndexedFolder> IndexSnapshot::folders() {
  std::unordered_map<std::string, IndexedFolder> folders;
  if (!hasSchema_) return folders;
  std::unordered_map<int64_t, IndexedFolder*> byId;
  const SqliteStatementPtr statement =
      prepareOn(db_.get(), "SELECT name, id, version, displayname, title FROM folders");
  sqlite3_stmt* s = statement.get();
  while (step(s)) {
    IndexedFolder folder;
    folder.id = sqlite3_column_int64(s, 1);
    folder.version = sqlite3_column_int64(s, 2);
    folder.displayname = stampFrom(s, 3);
    folder.title = optionalText(s, 4).value_or("");
    if (!g_utf8_validate(folder.title.data(), static_cast<gssize>(folder.title.size()), nullptr)) {
      throw IndexFault{true};
    }
    IndexedFolder& kept = folders.emplace(bytesOf(s, 0), std::move(folder)).first->second;
    byId.emplace(kept.id, &kept);
  }
  const SqliteStatementPtr parts = prepareOn(db_.get(), "SELECT folder, part, files FROM fileparts");
  s = parts.get();
  while (step(s)) {
    const auto folder = byId.find(sqlite3_column_int64(s, 0));
    const int64_t part = sqlite3_column_int64(s, 1);
    if (folder == byId.end() || part < 0 || part >= static_cast<int64_t>(kFileParts)) throw IndexFault{true};
    folder->second->parts[static_cast<std::size_t>(part)] = bytesOf(s, 2);
  }
  return folders;
}

void IndexSnapshot::eventsNear(double start, double end,
                               const std::function<void(int64_t folder, DecodedEvent&&)>& take) {
  if (!hasSchema_) return;
  // A short event that reaches the window starts at most a week before it.
  const SqliteStatementPtr statement = prepareOn(db_.get(),
                                                 "SELECT folder, events FROM weeks WHERE week BETWEEN ?1 AND ?2 "
                                                 "UNION ALL SELECT folder, events FROM weeks WHERE week = ?3");
  check(sqlite3_bind_int64(statement.get(), 1, weekOf(start - kWeekSeconds, start - kWeekSeconds) - 1));
  check(sqlite3_bind_int64(statement.get(), 2, weekOf(end, end)));
  check(sqlite3_bind_int64(statement.get(), 3, kLongEventsWeek));
  sqlite3_stmt* s = statement.get();
  while (step(s)) {
    const int64_t folder = sqlite3_column_int64(s, 0);
    const auto* data = static_cast<const char*>(sqlite3_column_blob(s, 1));
    const std::optional<std::string_view> content =
        unsealed(std::string_view(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 1))));
    if (!content) throw IndexFault{true};
    std::string_view bytes = *content;
    while (!bytes.empty()) {
      std::optional<DecodedEvent> kept = decodeKeptEvent(bytes);
      if (!kept) throw IndexFault{true};
      take(folder, std::move(*kept));
    }
  }
}

void IndexSnapshot::close() { execute(db_.get(), "COMMIT"); }

IndexWriter::IndexWriter(const std::string& path, const std::string& environment, bool rebuild,
                         std::chrono::steady_clock::time_point deadline)
    : deadline_(deadline), db_(openDatabase(path, deadline_)) {
  // A small cache: the pages a listing writes go to the log as they fill it, on the listing's thread
  // while the workers read, rather than all of them when it commits.
  execute(db_.get(), "PRAGMA synchronous = NORMAL; PRAGMA cache_size = -512");
  sqlite3_wal_autocheckpoint(db_.get(), 0);
  execute(db_.get(), "BEGIN IMMEDIATE");
  open_ = true;
  if (!isIndex(db_.get())) {
    execute(db_.get(), kSchema);
    execute(db_.get(), ("PRAGMA application_id = " + std::to_string(kApplicationId) +
                        "; PRAGMA user_version = " + std::to_string(kSchemaVersion))
                           .c_str());
  }
  const SqliteStatementPtr read = prepareOn(db_.get(), "SELECT value FROM meta WHERE key = 'environment'");
  const std::optional<std::string> current = step(read.get()) ? optionalText(read.get(), 0) : std::nullopt;
  run(read.get());
  if (rebuild) {
    execute(db_.get(), "DELETE FROM weeks; DELETE FROM fileparts; DELETE FROM folders;");
    const SqliteStatementPtr write =
        prepareOn(db_.get(), "INSERT OR REPLACE INTO meta(key, value) VALUES('environment', ?1)");
    bindText(write.get(), 1, environment);
    run(write.get());
  } else if (current != environment) {
    // Another listing rebuilt the index for another time zone or program in the meantime.
    throw IndexFault{false};
  }
}

IndexWriter::~IndexWriter() {
  if (open_) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

sqlite3_stmt* IndexWriter::statement(const char* sql) {
  for (const auto& [text, prepared] : statements_) {
    if (text == sql) return prepared.get();
  }
  return statements_.emplace_back(sql, prepareOn(db_.get(), sql)).second.get();
}

std::optional<int64_t> IndexWriter::versionOf(const std::string& folder) {
  sqlite3_stmt* s = statement("SELECT version FROM folders WHERE name = ?1");
  bindBlob(s, 1, folder);
  std::optional<int64_t> version;
  if (step(s)) version = sqlite3_column_int64(s, 0);
  run(s);
  return version;
}

void IndexWriter::putFolder(const std::string& name, const IndexedFolder& folder, const std::vector<bool>& changedParts,
                            const std::unordered_set<int64_t>& removed, const std::vector<int64_t>& weeks,
                            const std::map<int64_t, std::string>& added) {
  bool existed = false;
  const int64_t id = putFolderRow(name, folder, existed);
  putFileParts(id, folder, changedParts);
  putWeeks(id, existed, removed, weeks, added);
}

int64_t IndexWriter::putFolderRow(const std::string& name, const IndexedFolder& folder, bool& existed) {
  int64_t id = 0;
  {
    sqlite3_stmt* known = statement("SELECT id FROM folders WHERE name = ?1");
    bindBlob(known, 1, name);
    existed = step(known);
    id =
        existed ? sqlite3_column_int64(known, 0) : integerOf(db_.get(), "SELECT coalesce(max(id), 0) + 1 FROM folders");
    run(known);
  }
  std::string stamp;
  sqlite3_stmt* put = statement(
      "INSERT INTO folders(name, id, version, displayname, title) VALUES(?1, ?2, ?3, ?4, ?5) "
      "ON CONFLICT(name) DO UPDATE SET version = excluded.version, displayname = excluded.displayname, "
      "title = excluded.title");
  bindBlob(put, 1, name);
  check(sqlite3_bind_int64(put, 2, id));
  check(sqlite3_bind_int64(put, 3, folder.version + 1));
  bindStamp(put, 4, folder.displayname, stamp);
  bindText(put, 5, folder.title);
  run(put);
  return id;
}

void IndexWriter::putFileParts(int64_t id, const IndexedFolder& folder, const std::vector<bool>& changedParts) {
  sqlite3_stmt* putPart = statement(
      "INSERT INTO fileparts(folder, part, files) VALUES(?1, ?2, ?3) "
      "ON CONFLICT(folder, part) DO UPDATE SET files = excluded.files");
  sqlite3_stmt* removePart = statement("DELETE FROM fileparts WHERE folder = ?1 AND part = ?2");
  for (std::size_t part = 0; part < kFileParts; ++part) {
    if (!changedParts[part]) continue;
    sqlite3_stmt* p = folder.parts[part].empty() ? removePart : putPart;
    check(sqlite3_bind_int64(p, 1, id));
    check(sqlite3_bind_int64(p, 2, static_cast<int64_t>(part)));
    if (!folder.parts[part].empty()) bindBlob(p, 3, folder.parts[part]);
    run(p);
  }
}

void IndexWriter::putWeeks(int64_t id, bool existed, const std::unordered_set<int64_t>& removed,
                           const std::vector<int64_t>& weeks, const std::map<int64_t, std::string>& added) {
  sqlite3_stmt* read = statement("SELECT events FROM weeks WHERE week = ?1 AND folder = ?2");
  sqlite3_stmt* write = statement(
      "INSERT INTO weeks(week, folder, events) VALUES(?1, ?2, ?3) "
      "ON CONFLICT(week, folder) DO UPDATE SET events = excluded.events");
  sqlite3_stmt* remove = statement("DELETE FROM weeks WHERE week = ?1 AND folder = ?2");
  std::string events;
  for (const int64_t week : weeks) {
    events.clear();
    // The week's kept events of the folder's other files stay, also when nothing was removed; a
    // new folder has none.
    if (existed) {
      check(sqlite3_bind_int64(read, 1, week));
      check(sqlite3_bind_int64(read, 2, id));
      if (step(read)) keepEvents(bytesOf(read, 0), removed, events);
      run(read);
    }
    if (const auto found = added.find(week); found != added.end()) events += found->second;
    sqlite3_stmt* s = events.empty() ? remove : write;
    check(sqlite3_bind_int64(s, 1, week));
    check(sqlite3_bind_int64(s, 2, id));
    if (!events.empty()) {
      seal(events);
      bindBlob(s, 3, events);
    }
    run(s);
  }
}

void IndexWriter::removeFolder(const std::string& name) {
  for (const char* sql : {"DELETE FROM weeks WHERE folder = (SELECT id FROM folders WHERE name = ?1)",
                          "DELETE FROM fileparts WHERE folder = (SELECT id FROM folders WHERE name = ?1)",
                          "DELETE FROM folders WHERE name = ?1"}) {
    const SqliteStatementPtr statement = prepareOn(db_.get(), sql);
    bindBlob(statement.get(), 1, name);
    run(statement.get());
  }
}

void IndexWriter::commit() {
  statements_.clear();
  execute(db_.get(), "COMMIT");
  open_ = false;
  if (std::chrono::steady_clock::now() > deadline_) return;  // left to a later listing
  // The changes go into the database at once and the log is emptied, so that the listings after
  // this one open an empty log. This waits for other readers no longer than for any lock; a log
  // left busy is folded in when the last connection closes, or by the next listing that writes.
  sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

}  // namespace orvane::calendar_index
