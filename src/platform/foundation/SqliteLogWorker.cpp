#include "SqliteLogWorker.h"

#include "Dispatch.h"
#include "Log.h"
#include <QString>
#include <sqlite3.h>

// Opens the worker's connection on the file the writer has open: no
// creation, so a file moved away meanwhile is never replaced by an empty one.
SqliteLogWorker::SqliteLogWorker(sqlite3 *writer, int pages, bool lowered)
    : writer_(writer), pages_(pages), lowered_(lowered) {
  const char *file = writer ? sqlite3_db_filename(writer, "main") : nullptr;
  if (!file || !*file ||
      sqlite3_open_v2(file, &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  sqlite3_busy_timeout(db_, 0);
  sqlite3_wal_autocheckpoint(db_, 0);
  // A connection that has read nothing has not joined the log yet: its
  // checkpoints would do nothing.
  sqlite3_exec(db_, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  // Replaces the automatic checkpoint, which would run inside the commit.
  sqlite3_wal_hook(writer_, &SqliteLogWorker::committed, this);
  thread_ = std::thread([this] { run(); });
}

SqliteLogWorker::~SqliteLogWorker() {
  {
    std::lock_guard<std::mutex> l(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  if (!db_) return;
  sqlite3_wal_autocheckpoint(writer_, 1000);
  sqlite3_close(db_);
}

int SqliteLogWorker::committed(void *self, sqlite3 *, const char *, int pages) {
  auto *worker = static_cast<SqliteLogWorker *>(self);
  worker->logPages_ = pages;
  ++worker->commits_;
  if (pages >= worker->pages_) worker->want();
  return SQLITE_OK;
}

void SqliteLogWorker::want() {
  {
    std::lock_guard<std::mutex> l(mutex_);
    if (wanted_ || stop_) return;
    wanted_ = true;
  }
  wake_.notify_one();
}

void SqliteLogWorker::passThen(std::function<void(bool)> then) {
  {
    std::lock_guard<std::mutex> l(mutex_);
    thens_.push_back(std::move(then));
    wanted_ = true;
  }
  wake_.notify_one();
}

int SqliteLogWorker::passesDone() const {
  std::lock_guard<std::mutex> l(mutex_);
  return passes_;
}

void SqliteLogWorker::run() {
  if (lowered_) Dispatch::setBackgroundPriority();
  std::unique_lock<std::mutex> l(mutex_);
  for (;;) {
    wake_.wait(l, [this] { return wanted_ || stop_; });
    if (stop_) break;
    wanted_ = false;  // a commit meanwhile asks for the next one
    std::vector<std::function<void(bool)>> thens;
    thens.swap(thens_);
    l.unlock();
    const quint64 commitsBefore = commits_.load();
    int logPages = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
      Log::line(QStringLiteral("sqlite log: checkpoint failed: ") + QString::fromUtf8(sqlite3_errstr(rc)));
    const bool whole = rc == SQLITE_OK && copied >= logPages;
    if (whole) caughtUpAt_ = commitsBefore;
    for (const auto &then : thens) then(whole);
    l.lock();
    ++passes_;
  }
  // Those still waiting hear that nothing more is copied.
  std::vector<std::function<void(bool)>> thens;
  thens.swap(thens_);
  l.unlock();
  for (const auto &then : thens) then(false);
}
