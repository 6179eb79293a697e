#pragma once

// Owning handles for what SQLite hands over.

#include <memory>

#include <sqlite3.h>

namespace orvane::linux_support {

struct SqliteClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqlitePtr = std::unique_ptr<sqlite3, SqliteClose>;

struct SqliteFinalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqliteStatementPtr = std::unique_ptr<sqlite3_stmt, SqliteFinalize>;

}  // namespace orvane::linux_support
