#pragma once
// A connection's prepared statements, kept for its life: preparing one costs
// more than running it, and the messaging host runs a dozen for each message
// (its row, the ledger's checks and charges, the acknowledgement's release).
// A statement is taken by its SQL text's address (a literal's) and given back
// reset, its bindings cleared; two in use at once for the same text get one
// each. Call clear() before closing the connection.
#include <QHash>
#include <cstring>
#include <mutex>
#include <sqlite3.h>

class SqliteStatements {
 public:
  SqliteStatements() = default;
  ~SqliteStatements() { clear(); }
  SqliteStatements(const SqliteStatements &) = delete;
  SqliteStatements &operator=(const SqliteStatements &) = delete;

  void use(sqlite3 *db) {
    clear();
    db_ = db;
  }
  // A statement for `sql`, ready to bind; null when it does not prepare.
  sqlite3_stmt *take(const char *sql) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!db_) return nullptr;
      // The text is checked: an address may come again with other words.
      if (auto it = kept_.find(sql); it != kept_.end() && std::strcmp(sqlite3_sql(it.value()), sql) == 0) {
        sqlite3_stmt *st = it.value();
        kept_.erase(it);
        return st;
      }
    }
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
      sqlite3_finalize(st);
      return nullptr;
    }
    return st;
  }
  // Done with it: its rows and bindings let go, and kept for the next use.
  void give(const char *sql, sqlite3_stmt *st) {
    if (!st) return;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.contains(sql)) {
      sqlite3_finalize(st);
      return;
    }
    kept_.insert(sql, st);
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (sqlite3_stmt *st : std::as_const(kept_)) sqlite3_finalize(st);
    kept_.clear();
  }

 private:
  std::mutex mutex_;
  sqlite3 *db_ = nullptr;
  QHash<const char *, sqlite3_stmt *> kept_;
};
