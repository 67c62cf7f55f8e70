#pragma once
// A SQLite database's write-ahead log copied back into its file by a
// connection of its own on a worker thread, never inside a commit of the
// writer's thread (the writer's automatic checkpoint is replaced): each copy
// waits for the disk, and the writer's thread is one a window or a host's
// links wait on. The worker runs passive checkpoints only: it copies what no
// reader still needs, never waits for the writer and writes nothing itself
// (held off the processor with the write lock taken, it would stall the
// writer). Once it has copied the whole log, the writer's next transaction
// starts the log over. Used by the app's chat store and the messaging host's.
#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct sqlite3;

class SqliteLogWorker {
 public:
  // Watches the commits of `writer` (a connection in WAL mode, open on its
  // file) and makes a pass once the log holds `pages`. `lowered`: the worker
  // runs below the threads that wait on the writer (the app's).
  SqliteLogWorker(sqlite3 *writer, int pages, bool lowered);
  // Finishes the pass under way and closes its connection; the writer gets
  // its automatic checkpoint back.
  ~SqliteLogWorker();
  SqliteLogWorker(const SqliteLogWorker &) = delete;
  SqliteLogWorker &operator=(const SqliteLogWorker &) = delete;

  // False when its connection could not be opened: the writer keeps its
  // automatic checkpoint.
  bool running() const { return db_ != nullptr; }
  // Passes made, and the pages in the log after the writer's last commit.
  int passesDone() const;
  int logPages() const { return logPages_.load(); }
  // A pass now; `then` runs on the worker after one begun after this call,
  // told whether it copied the log to its end.
  void passThen(std::function<void(bool whole)> then);
  // Whether the last pass copied the whole log and nothing was committed
  // since: the writer's next transaction starts the log over.
  bool caughtUp() const { return caughtUpAt_.load() == commits_.load(); }

 private:
  static int committed(void *self, sqlite3 *db, const char *name, int pages);
  void want();
  void run();

  sqlite3 *writer_;
  sqlite3 *db_ = nullptr;
  const int pages_;
  const bool lowered_;
  std::atomic<int> logPages_{0};
  std::atomic<quint64> commits_{0};
  std::atomic<quint64> caughtUpAt_{~quint64(0)};
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool wanted_ = false;
  bool stop_ = false;
  int passes_ = 0;
  std::vector<std::function<void(bool)>> thens_;
  std::thread thread_;
};
