#pragma once
// A connection's prepared statements, kept for its life: preparing one costs
// more than running it, and the messaging host runs a dozen for each message
// (its row, the ledger's checks and charges, the acknowledgement's release).
// A statement is taken by its SQL text's address (a literal's) and given back
// reset, its bindings cleared; two in use at once for the same text get one
// each. Call clear() before closing the connection.
#include <QByteArray>
#include <QHash>
#include <QString>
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

// One kept statement in use: bound, stepped, and given back when done with
// (finish(), or at the end of its scope).
struct KeptStatement {
  SqliteStatements &kept;
  const char *sql;
  sqlite3_stmt *st;
  KeptStatement(SqliteStatements &statements, const char *text) : kept(statements), sql(text), st(statements.take(text)) {}
  ~KeptStatement() { finish(); }
  KeptStatement(const KeptStatement &) = delete;
  KeptStatement &operator=(const KeptStatement &) = delete;
  // Done with it before the next statement on the same rows.
  void finish() {
    kept.give(sql, st);
    st = nullptr;
  }
  KeptStatement &text(int i, const QString &s) {
    const QByteArray b = s.toUtf8();
    sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    return *this;
  }
  KeptStatement &integer(int i, qint64 v) {
    sqlite3_bind_int64(st, i, v);
    return *this;
  }
  KeptStatement &real(int i, double v) {
    sqlite3_bind_double(st, i, v);
    return *this;
  }
  bool done() { return st && sqlite3_step(st) == SQLITE_DONE; }
  bool row() { return st && sqlite3_step(st) == SQLITE_ROW; }
  QString column(int i) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
  }
};
