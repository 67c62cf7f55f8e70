#include "ImChatStore.h"
#include "ImBusyTrace.h"
#include "ImChatStoreSql.h"
#include <QCoreApplication>
#include <QThread>
#include <utility>
#include "DamagedStores.h"
#include "Dispatch.h"
#include "Log.h"
#include "PrivateFiles.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <atomic>
#include <chrono>
#include <sqlite3.h>

namespace {
const char *const kImChatStoreSchema =
    "CREATE TABLE IF NOT EXISTS messages(id TEXT PRIMARY KEY, peer TEXT NOT NULL, chatType INTEGER, sender TEXT,"
    " receiver TEXT, groupSender TEXT, time INTEGER, outgoing INTEGER, phase INTEGER, read INTEGER,"
    " receipt INTEGER, encrypted INTEGER, body TEXT, ext TEXT, kind INTEGER);"
    "CREATE INDEX IF NOT EXISTS messages_peer_time ON messages(peer, time);"
    "CREATE TABLE IF NOT EXISTS conversations(peer TEXT PRIMARY KEY, chatType INTEGER, ext TEXT);"
    "CREATE TABLE IF NOT EXISTS commands(id TEXT PRIMARY KEY);"
    "CREATE TABLE IF NOT EXISTS receipts(id TEXT PRIMARY KEY);"
    "CREATE TABLE IF NOT EXISTS outbox(id TEXT PRIMARY KEY, frame TEXT NOT NULL);";

const char *const kImChatStoreBurnIndex =
    "CREATE INDEX IF NOT EXISTS messages_burn ON messages(peer, sender, receipt) WHERE " IM_STORE_BURN_TERM ";"
    "CREATE INDEX IF NOT EXISTS messages_peer_unread ON messages(peer, time) WHERE read=0;";

// Unread counts are kept per conversation by triggers, so every write that
// adds, reads or deletes a message changes its count in the same transaction,
// whichever build of the app made the write.
const char *const kImChatStoreUnreadCounters =
    "CREATE TABLE unread_counts(peer TEXT PRIMARY KEY, n INTEGER NOT NULL) WITHOUT ROWID;"
    "INSERT INTO unread_counts(peer, n) SELECT peer, COUNT(*) FROM messages WHERE read=0 GROUP BY peer;"
    "CREATE TRIGGER unread_insert AFTER INSERT ON messages WHEN NEW.read=0 BEGIN"
    " INSERT INTO unread_counts(peer, n) VALUES(NEW.peer, 1) ON CONFLICT(peer) DO UPDATE SET n=n+1; END;"
    "CREATE TRIGGER unread_delete AFTER DELETE ON messages WHEN OLD.read=0 BEGIN"
    " UPDATE unread_counts SET n=n-1 WHERE peer=OLD.peer; END;"
    "CREATE TRIGGER unread_read AFTER UPDATE OF read, peer ON messages"
    " WHEN (OLD.read=0) <> (NEW.read=0) OR OLD.peer IS NOT NEW.peer BEGIN"
    " UPDATE unread_counts SET n=n-1 WHERE peer=OLD.peer AND OLD.read=0;"
    " INSERT INTO unread_counts(peer, n) SELECT NEW.peer, 1 WHERE NEW.read=0"
    " ON CONFLICT(peer) DO UPDATE SET n=n+1; END;";
}  // namespace

namespace {
std::atomic<quint64> imStoreVersions{0};
}

void ImStoreLock::lock() {
  const QThread *me = QThread::currentThread();
  const QCoreApplication *app = QCoreApplication::instance();
  if (app && me == app->thread()) {
    ImBusyTrace::Scope trace(ImBusyTrace::StoreWait);
    ++mainWaiting_;
    mutex_.lock();
    --mainWaiting_;
  } else {
    // Not while this thread holds it already: that would wait for itself.
    if (owner_.load() != me) {
      for (int i = 0; i < 4000 && mainWaiting_.load() > 0; ++i) QThread::yieldCurrentThread();
    }
    mutex_.lock();
  }
  owner_.store(me);
  ++depth_;
}

void ImStoreLock::unlock() {
  if (--depth_ == 0) owner_.store(nullptr);
  mutex_.unlock();
}

ImChatStore::ImChatStore(const QString &dir) : dir_(dir) { version_ = allChangedAt_ = ++imStoreVersions; }

void ImChatStore::touch(const QString &peer) {
  if (deferring_) {
    deferred_.insert(peer);
    return;
  }
  std::lock_guard<std::mutex> v(versionMutex_);
  summaries_.remove(peer);
  changedAt_.insert(peer, version_ = ++imStoreVersions);
}

void ImChatStore::touchAll() {
  std::lock_guard<std::mutex> v(versionMutex_);
  summaries_.clear();
  allChangedAt_ = version_ = ++imStoreVersions;
}

void ImChatStore::publishDeferred(bool withSummaries) {
  deferring_ = false;
  const QSet<QString> peers = std::exchange(deferred_, {});
  // Read before the versions move: a reader seeing the new version finds them.
  QHash<QString, Summary> read;
  if (withSummaries)
    for (const QString &peer : peers) read.insert(peer, Summary{last(peer), unread(peer)});
  std::lock_guard<std::mutex> v(versionMutex_);
  for (const QString &peer : peers) {
    if (withSummaries) summaries_.insert(peer, read.value(peer));
    else summaries_.remove(peer);
    changedAt_.insert(peer, version_ = ++imStoreVersions);
  }
}

quint64 ImChatStore::changeVersion() const {
  std::lock_guard<std::mutex> v(versionMutex_);
  return version_;
}

QStringList ImChatStore::peersChangedSince(quint64 version, bool *everything) const {
  std::lock_guard<std::mutex> v(versionMutex_);
  QStringList out;
  *everything = version < allChangedAt_;
  if (*everything) return out;
  for (auto it = changedAt_.cbegin(); it != changedAt_.cend(); ++it)
    if (it.value() > version) out << it.key();
  return out;
}

ImChatStore::~ImChatStore() {
  // The worker finishes its checkpoint and lets go of the file first; the
  // last connection closing then folds the log back in.
  logWorker_.reset();
  sqlite3_finalize(insertMessage_);
  sqlite3_finalize(insertConversation_);
  if (db_) sqlite3_close(db_);
}

// The checkpointer holds the log only for moments; SQLite's own timed wait
// sleeps in steps of up to 100 ms, all of it with the store (and whoever
// waits for it, the window too) held. Short steps, two seconds in all.
int ImChatStore::busyWait(void *, int tries) {
  if (tries >= 10000) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(200));
  return 1;
}

// The log is copied back by a worker at the lowered priority of the app's
// workers: the main thread waits on this store's writer.
void ImChatStore::startCheckpointer() {
  logWorker_ = std::make_unique<SqliteLogWorker>(db_, kCheckpointPages, true);
  if (!logWorker_->running()) {
    logWorker_.reset();
    Log::line(QStringLiteral("chat store: checkpoints stay with the writer"));
  }
}

std::shared_ptr<ImChatStore> ImChatStore::open(const QString &dir, QString *error) {
  std::shared_ptr<ImChatStore> s(new ImChatStore(dir));
  auto failed = [&](const QString &why) {
    if (error) *error = why;
    Log::line(QStringLiteral("chat store: ") + why);
    return std::shared_ptr<ImChatStore>();
  };
  // The member's conversations and pictures are the user's alone: 0700
  // folders, 0600 files (SQLite gives -wal and -shm the mode of the database).
  if (!PrivateFiles::makePrivateDir(dir) || !PrivateFiles::makePrivateDir(s->attachmentDirectory()))
    return failed(QStringLiteral("cannot create the folder"));
  PrivateFiles::removeStaleTemporariesIn(s->attachmentDirectory());
  const QString path = QDir(dir).filePath(QStringLiteral("chat.sqlite"));
  // By name only (chmod), never opening the files: closing any descriptor
  // of them would drop the locks SQLite holds, and another process's
  // connection closing would then take the log away from under this one.
  const auto makePrivate = [&path] {
    for (const QString &f : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
      if (f == path || QFile::exists(f)) PrivateFiles::ensurePrivateFile(f);
  };
  // A history emptied to nothing is said, not shown as an empty history.
  DamagedStores::setAsideIfEmpty(path, DamagedStores::Kind::ChatHistory);
  makePrivate();
  // A damaged store is set aside for a fresh one, so messages are stored
  // and confirmed again (the host delivers the unconfirmed ones anew).
  if (DamagedStores::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                          DamagedStores::Kind::ChatHistory, &s->db_) != SQLITE_OK)
    return failed(QStringLiteral("cannot open the database"));
  sqlite3_busy_handler(s->db_, &ImChatStore::busyWait, nullptr);
  if (!s->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") || !s->exec(kImChatStoreSchema) ||
      !s->fillKinds() || !s->exec(kImChatStoreBurnIndex) || !s->keepUnreadCounts())
    return failed(s->error_);
  makePrivate();  // a fresh store made in place of a damaged one, and its journal
  s->startCheckpointer();
  return s;
}

// A store written before the kind column gets it here, filled from the bodies;
// so do rows an older build added since (their kind is empty).
bool ImChatStore::fillKinds() {
  bool hasColumn = false;
  {
    ImStoreStatement q(db_, "PRAGMA table_info(messages)");
    while (q && sqlite3_step(q.st) == SQLITE_ROW)
      if (imStoreColumnText(q.st, 1) == QLatin1String("kind")) hasColumn = true;
  }
  if (!exec("BEGIN IMMEDIATE")) return false;
  if (!hasColumn && !exec("ALTER TABLE messages ADD COLUMN kind INTEGER")) {
    exec("ROLLBACK");
    return false;
  }
  // Rows without a kind are found through an index of them alone (kept by
  // any build), so an opening does not scan every message.
  if (!exec("CREATE INDEX IF NOT EXISTS messages_kind_missing ON messages(kind) WHERE kind IS NULL")) {
    exec("ROLLBACK");
    return false;
  }
  {
    ImStoreStatement read(db_, "SELECT rowid, body FROM messages WHERE kind IS NULL");
    ImStoreStatement write(db_, "UPDATE messages SET kind=? WHERE rowid=?");
    if (!read || !write) {
      fail("kinds");
      exec("ROLLBACK");
      return false;
    }
    while (sqlite3_step(read.st) == SQLITE_ROW) {
      const QJsonArray bodies = QJsonDocument::fromJson(imStoreColumnText(read.st, 1).toUtf8()).array();
      QList<ImMessageBody> first;
      if (!bodies.isEmpty()) first << ImMessageBody::fromStored(bodies.first().toObject());
      sqlite3_bind_int(write.st, 1, imStoreKind(first));
      sqlite3_bind_int64(write.st, 2, sqlite3_column_int64(read.st, 0));
      if (sqlite3_step(write.st) != SQLITE_DONE) {
        fail("kinds");
        exec("ROLLBACK");
        return false;
      }
      sqlite3_reset(write.st);
    }
  }
  if (!exec("CREATE INDEX IF NOT EXISTS messages_peer_kind_time ON messages(peer, kind, time)") || !exec("COMMIT")) {
    exec("ROLLBACK");
    return false;
  }
  return true;
}

// A store made before the counters gets them once, counted from its messages.
bool ImChatStore::keepUnreadCounts() {
  if (!exec("BEGIN IMMEDIATE")) return false;
  bool present = false;
  {
    ImStoreStatement q(db_, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='unread_counts'");
    present = q && sqlite3_step(q.st) == SQLITE_ROW;
  }
  if (!present && !exec(kImChatStoreUnreadCounters)) {
    exec("ROLLBACK");
    return false;
  }
  if (!exec("COMMIT")) {
    exec("ROLLBACK");
    return false;
  }
  return true;
}

QString ImChatStore::attachmentDirectory() const { return QDir(dir_).filePath(QStringLiteral("files")); }

QString ImChatStore::lastError() const {
  QMutexLocker l(&mutex_);
  return error_;
}

bool ImChatStore::exec(const char *sql) {
  char *msg = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
  error_ = QString::fromUtf8(msg ? msg : "error");
  sqlite3_free(msg);
  Log::line(QStringLiteral("chat store error: ") + error_);
  return false;
}

bool ImChatStore::fail(const char *what) {
  error_ = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db_)));
  Log::line(QStringLiteral("chat store error: ") + error_);
  return false;
}

void ImChatStore::unreadChanged() {
  if (onUnreadChanged) onUnreadChanged();
}

// Kept prepared for the store's life, not made again for every message of a burst.
sqlite3_stmt *ImChatStore::cached(sqlite3_stmt **slot, const char *sql) {
  if (*slot) {
    sqlite3_reset(*slot);
    sqlite3_clear_bindings(*slot);
  } else if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr) != SQLITE_OK) {
    sqlite3_finalize(*slot);
    *slot = nullptr;
  }
  return *slot;
}
