#include "ImChatStore.h"
#include "ImBusyTrace.h"
#include <QCoreApplication>
#include <QThread>
#include "DamagedStores.h"
#include "Log.h"
#include "PrivateFiles.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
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

// Extras holding "isYHJF" (burn after reading), whatever its value. The same
// text in the index and the queries lets SQLite use the partial index; a row
// whose extras are no JSON is no burn message.
#define IM_STORE_BURN_TERM "(CASE WHEN json_valid(ext) THEN json_type(ext, '$.isYHJF') END) IS NOT NULL"
const char *const kImChatStoreBurnIndex =
    "CREATE INDEX IF NOT EXISTS messages_burn ON messages(peer, sender, receipt) WHERE " IM_STORE_BURN_TERM ";"
    "CREATE INDEX IF NOT EXISTS messages_peer_unread ON messages(peer, time) WHERE read=0;";

const char *const kImChatStoreColumns =
    "id, peer, chatType, sender, receiver, groupSender, time, outgoing, phase, read, receipt, encrypted, body, ext";

// The first body's kind, kept in a column of its own so one kind of a
// conversation is found without parsing every body.
int imStoreKind(const QList<ImMessageBody> &bodies) {
  return int(bodies.isEmpty() ? ImMessageBody().bodyKind : bodies.first().bodyKind);
}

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

QString imStoreColumnText(sqlite3_stmt *st, int i) {
  return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}
void imStoreBind(sqlite3_stmt *st, int i, const QString &s) {
  const QByteArray b = s.toUtf8();
  sqlite3_bind_text(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
}
QString imStoreJson(const QVariantMap &m) {
  return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(m)).toJson(QJsonDocument::Compact));
}
QVariantMap imStoreMap(const QString &json) {
  return QJsonDocument::fromJson(json.toUtf8()).object().toVariantMap();
}

// A prepared statement that finalizes itself.
struct ImStoreStatement {
  sqlite3_stmt *st = nullptr;
  ImStoreStatement(sqlite3 *db, const QByteArray &sql) { sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr); }
  ~ImStoreStatement() { sqlite3_finalize(st); }
  explicit operator bool() const { return st != nullptr; }
};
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

void ImChatStore::touch(const QString &peer) { changedAt_.insert(peer, version_ = ++imStoreVersions); }

void ImChatStore::touchAll() { allChangedAt_ = version_ = ++imStoreVersions; }

quint64 ImChatStore::changeVersion() const {
  QMutexLocker l(&mutex_);
  return version_;
}

QStringList ImChatStore::peersChangedSince(quint64 version, bool *everything) const {
  QMutexLocker l(&mutex_);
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
  stopCheckpointer();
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

int ImChatStore::walCommitted(void *self, sqlite3 *, const char *, int pages) {
  static_cast<ImChatStore *>(self)->logPages_ = pages;
  if (pages >= kCheckpointPages) static_cast<ImChatStore *>(self)->requestCheckpoint();
  return SQLITE_OK;
}

// Opens the worker's connection on the file the store has open: no creation,
// so a file moved away meanwhile is never replaced by an empty one.
void ImChatStore::startCheckpointer() {
  const QByteArray file = sqlite3_db_filename(db_, "main");
  if (file.isEmpty() ||
      sqlite3_open_v2(file.constData(), &checkpointDb_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
          SQLITE_OK) {
    if (checkpointDb_) sqlite3_close(checkpointDb_);
    checkpointDb_ = nullptr;
    Log::line(QStringLiteral("chat store: checkpoints stay with the writer"));
    return;  // the automatic checkpoint stays on
  }
  sqlite3_busy_timeout(checkpointDb_, 0);
  sqlite3_wal_autocheckpoint(checkpointDb_, 0);
  // A connection that has read nothing has not joined the log yet: its
  // checkpoints would do nothing.
  sqlite3_exec(checkpointDb_, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  // Replaces the automatic checkpoint, which would run inside the commit.
  sqlite3_wal_hook(db_, &ImChatStore::walCommitted, this);
  checkpointer_ = std::thread([this] { runCheckpointer(); });
}

void ImChatStore::requestCheckpoint() {
  {
    std::lock_guard<std::mutex> l(checkpointMutex_);
    if (checkpointWanted_ || checkpointStop_) return;
    checkpointWanted_ = true;
  }
  checkpointWake_.notify_one();
}

void ImChatStore::runCheckpointer() {
  std::unique_lock<std::mutex> l(checkpointMutex_);
  for (;;) {
    checkpointWake_.wait(l, [this] { return checkpointWanted_ || checkpointStop_; });
    if (checkpointStop_) return;
    checkpointWanted_ = false;  // a commit meanwhile asks for the next one
    l.unlock();
    // Passive: copies what no reader still needs, never waits for the writer.
    int logPages = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(checkpointDb_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
      Log::line(QStringLiteral("chat store: checkpoint failed: ") + QString::fromUtf8(sqlite3_errstr(rc)));
    // All copied: a write starts the log over, else commits arriving faster
    // than a pass only ever append. A page-1 rewrite of the same value is the
    // smallest write; skipped (never waited for) while the store writes.
    if (rc == SQLITE_OK && logPages > 0 && copied == logPages) restartLog();
    l.lock();
    ++checkpointsDone_;
  }
}

void ImChatStore::restartLog() {
  if (sqlite3_exec(checkpointDb_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
  int version = 0;
  {
    ImStoreStatement q(checkpointDb_, "PRAGMA user_version");
    if (q && sqlite3_step(q.st) == SQLITE_ROW) version = sqlite3_column_int(q.st, 0);
  }
  const QByteArray same = "PRAGMA user_version=" + QByteArray::number(version);
  if (sqlite3_exec(checkpointDb_, same.constData(), nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(checkpointDb_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    sqlite3_exec(checkpointDb_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void ImChatStore::stopCheckpointer() {
  {
    std::lock_guard<std::mutex> l(checkpointMutex_);
    checkpointStop_ = true;
  }
  checkpointWake_.notify_one();
  if (checkpointer_.joinable()) checkpointer_.join();
  if (db_) sqlite3_wal_hook(db_, nullptr, nullptr);
  if (checkpointDb_) sqlite3_close(checkpointDb_);
  checkpointDb_ = nullptr;
}

int ImChatStore::checkpointsDone() const {
  std::lock_guard<std::mutex> l(checkpointMutex_);
  return checkpointsDone_;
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

bool ImChatStore::writeMessage(const ImMessagePtr &m, bool *fresh) {
  static const QByteArray sql = QByteArray("INSERT OR IGNORE INTO messages(") + kImChatStoreColumns +
                                ", kind) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
  sqlite3_stmt *st = cached(&insertMessage_, sql.constData());
  if (!st) return fail("insert");
  QMutexLocker ml(&m->mutex_);
  imStoreBind(st, 1, m->id_);
  imStoreBind(st, 2, m->peer_.isEmpty() ? m->receiver_ : m->peer_);
  sqlite3_bind_int(st, 3, int(m->chatType_));
  imStoreBind(st, 4, m->sender_);
  imStoreBind(st, 5, m->receiver_);
  imStoreBind(st, 6, m->groupSender_);
  sqlite3_bind_int64(st, 7, m->timeMs_);
  sqlite3_bind_int(st, 8, m->outgoing_);
  sqlite3_bind_int(st, 9, int(m->sendPhase_));
  sqlite3_bind_int(st, 10, m->read_);
  sqlite3_bind_int(st, 11, m->receiptSent_);
  sqlite3_bind_int(st, 12, m->encrypted_);
  QJsonArray bodies;
  for (const ImMessageBody &b : m->bodies_) bodies.append(b.toStored());
  imStoreBind(st, 13, QString::fromUtf8(QJsonDocument(bodies).toJson(QJsonDocument::Compact)));
  imStoreBind(st, 14, imStoreJson(m->ext_));
  sqlite3_bind_int(st, 15, imStoreKind(m->bodies_));
  const int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) return fail("insert");
  const bool added = sqlite3_changes(db_) > 0;
  if (fresh) *fresh = added;
  if (added) {
    m->store_ = weak_from_this();
    touch(m->peer_.isEmpty() ? m->receiver_ : m->peer_);
  }
  return true;
}

bool ImChatStore::insert(const ImMessagePtr &m, bool *fresh) {
  QMutexLocker l(&mutex_);
  bool added = false;
  if (!writeMessage(m, &added)) return false;
  if (fresh) *fresh = added;
  if (!added) return true;
  live_.insert(m->msgId(), m);
  conversation(m->chatPeer(), m->chatType(), true);
  if (!m->read()) unreadChanged();
  return true;
}

bool ImChatStore::insertAll(const ImMessageList &messages, ImMessageList *fresh) {
  QMutexLocker l(&mutex_);
  if (!exec("BEGIN IMMEDIATE")) return false;
  ImMessageList added;
  for (const ImMessagePtr &m : messages) {
    bool isNew = false;
    if (!writeMessage(m, &isNew)) {
      exec("ROLLBACK");
      for (const ImMessagePtr &a : added) a->store_.reset();
      return false;
    }
    if (isNew) added.append(m);
  }
  QSet<QString> peers;
  for (const ImMessagePtr &m : added) {
    if (conversations_.contains(m->chatPeer()) || peers.contains(m->chatPeer())) continue;
    peers.insert(m->chatPeer());
    sqlite3_stmt *st = cached(&insertConversation_, "INSERT OR IGNORE INTO conversations(peer, chatType, ext) VALUES(?,?,'{}')");
    if (st) {
      imStoreBind(st, 1, m->chatPeer());
      sqlite3_bind_int(st, 2, int(m->chatType()));
    }
    const int rc = st ? sqlite3_step(st) : SQLITE_ERROR;
    if (st) sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
      fail("conversation");
      exec("ROLLBACK");
      for (const ImMessagePtr &a : added) a->store_.reset();
      return false;
    }
  }
  if (!exec("COMMIT")) {
    exec("ROLLBACK");
    for (const ImMessagePtr &a : added) a->store_.reset();
    return false;
  }
  for (const ImMessagePtr &m : added) {
    live_.insert(m->msgId(), m);
    if (!conversations_.contains(m->chatPeer()))
      conversations_.insert(m->chatPeer(), std::make_shared<ImConversation>(m->chatPeer(), m->chatType(), weak_from_this()));
  }
  if (fresh) *fresh = added;
  if (!added.isEmpty()) unreadChanged();
  return true;
}

bool ImChatStore::update(const ImMessagePtr &m) {
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, "UPDATE messages SET phase=?, read=?, receipt=?, encrypted=?, body=?, ext=?, time=?,"
                          " sender=?, groupSender=?, kind=? WHERE id=?");
  if (!q) return fail("update");
  {
    QMutexLocker ml(&m->mutex_);
    sqlite3_bind_int(q.st, 1, int(m->sendPhase_));
    sqlite3_bind_int(q.st, 2, m->read_);
    sqlite3_bind_int(q.st, 3, m->receiptSent_);
    sqlite3_bind_int(q.st, 4, m->encrypted_);
    QJsonArray bodies;
    for (const ImMessageBody &b : m->bodies_) bodies.append(b.toStored());
    imStoreBind(q.st, 5, QString::fromUtf8(QJsonDocument(bodies).toJson(QJsonDocument::Compact)));
    imStoreBind(q.st, 6, imStoreJson(m->ext_));
    sqlite3_bind_int64(q.st, 7, m->timeMs_);
    imStoreBind(q.st, 8, m->sender_);
    imStoreBind(q.st, 9, m->groupSender_);
    sqlite3_bind_int(q.st, 10, imStoreKind(m->bodies_));
    imStoreBind(q.st, 11, m->id_);
  }
  if (sqlite3_step(q.st) != SQLITE_DONE) return fail("update");
  if (sqlite3_changes(db_) == 0) return false;
  touch(m->chatPeer());
  return true;
}

bool ImChatStore::saveExtras(const QString &id, const QVariantMap &ext) {
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, "UPDATE messages SET ext=? WHERE id=?");
  imStoreBind(q.st, 1, imStoreJson(ext));
  imStoreBind(q.st, 2, id);
  if (sqlite3_step(q.st) != SQLITE_DONE) return fail("extras");
  if (sqlite3_changes(db_) == 0) return false;
  // Extras decide a row's digest (burn after reading).
  ImStoreStatement p(db_, "SELECT peer FROM messages WHERE id=?");
  imStoreBind(p.st, 1, id);
  if (p && sqlite3_step(p.st) == SQLITE_ROW) touch(imStoreColumnText(p.st, 0));
  else touchAll();
  return true;
}

ImMessagePtr ImChatStore::fromRow(sqlite3_stmt *st) {
  const QString id = imStoreColumnText(st, 0);
  if (ImMessagePtr live = live_.value(id).lock()) return live;
  auto m = std::make_shared<ImMessage>();
  m->id_ = id;
  m->peer_ = imStoreColumnText(st, 1);
  m->chatType_ = ImChatType(std::clamp(sqlite3_column_int(st, 2), 0, 2));
  m->sender_ = imStoreColumnText(st, 3);
  m->receiver_ = imStoreColumnText(st, 4);
  m->groupSender_ = imStoreColumnText(st, 5);
  m->timeMs_ = sqlite3_column_int64(st, 6);
  m->outgoing_ = sqlite3_column_int(st, 7) != 0;
  m->sendPhase_ = ImSendState(std::clamp(sqlite3_column_int(st, 8), 0, 3));
  m->read_ = sqlite3_column_int(st, 9) != 0;
  m->receiptSent_ = sqlite3_column_int(st, 10) != 0;
  m->encrypted_ = sqlite3_column_int(st, 11) != 0;
  for (const QJsonValue &b : QJsonDocument::fromJson(imStoreColumnText(st, 12).toUtf8()).array())
    m->bodies_.append(ImMessageBody::fromStored(b.toObject()));
  m->ext_ = imStoreMap(imStoreColumnText(st, 13));
  m->store_ = weak_from_this();
  live_.insert(id, m);
  return m;
}

ImMessagePtr ImChatStore::message(const QString &id) {
  QMutexLocker l(&mutex_);
  if (ImMessagePtr live = live_.value(id).lock()) return live;
  ImStoreStatement q(db_, QByteArray("SELECT ") + kImChatStoreColumns + " FROM messages WHERE id=?");
  imStoreBind(q.st, 1, id);
  return sqlite3_step(q.st) == SQLITE_ROW ? fromRow(q.st) : nullptr;
}

ImMessageList ImChatStore::select(const char *sql, const QString &peer, qint64 a, qint64 b, bool reverse) {
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, QByteArray("SELECT ") + kImChatStoreColumns + " FROM messages " + sql);
  ImMessageList out;
  if (!q) {
    fail("select");
    return out;
  }
  imStoreBind(q.st, 1, peer);
  if (a >= 0) sqlite3_bind_int64(q.st, 2, a);
  if (b >= 0) sqlite3_bind_int64(q.st, 3, b);
  while (sqlite3_step(q.st) == SQLITE_ROW) out.append(fromRow(q.st));
  if (reverse) std::reverse(out.begin(), out.end());
  // Forget the ids nobody holds any more.
  if (live_.size() > 4096) live_.removeIf([](const auto &it) { return it.value().expired(); });
  return out;
}

ImMessageList ImChatStore::page(const QString &peer, qint64 beforeMs, int count) {
  if (count <= 0) return {};
  return select("WHERE peer=? AND time<? ORDER BY time DESC, rowid DESC LIMIT ?", peer, beforeMs, count, true);
}

ImMessageList ImChatStore::all(const QString &peer) {
  return select("WHERE peer=? ORDER BY time, rowid", peer, -1, -1, false);
}

ImMessageList ImChatStore::ofKind(const QString &peer, ImBodyType kind) {
  return select("WHERE peer=? AND kind=? ORDER BY time, rowid", peer, int(kind), -1, false);
}

ImMessageList ImChatStore::withRead(const QString &peer, bool read) {
  // The unread ones through their own index: marking a chat read at its
  // opening reads no more than them.
  if (!read) return select("WHERE peer=? AND read=0 ORDER BY time, rowid", peer, -1, -1, false);
  return select("WHERE peer=? AND read=? ORDER BY time, rowid", peer, 1, -1, false);
}

ImMessagePtr ImChatStore::last(const QString &peer) {
  const ImMessageList l = select("WHERE peer=? ORDER BY time DESC, rowid DESC LIMIT 1", peer, -1, -1, false);
  return l.isEmpty() ? nullptr : l.first();
}

int ImChatStore::burnCount(const QString &peer, const QString &sender, bool receipt) {
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, "SELECT COUNT(*) FROM messages WHERE peer=? AND sender=? AND receipt=? AND " IM_STORE_BURN_TERM);
  if (!q) {
    fail("burn count");
    return 0;
  }
  imStoreBind(q.st, 1, peer);
  imStoreBind(q.st, 2, sender);
  sqlite3_bind_int(q.st, 3, receipt ? 1 : 0);
  return sqlite3_step(q.st) == SQLITE_ROW ? sqlite3_column_int(q.st, 0) : 0;
}

int ImChatStore::removeBurn(const QString &peer, const QString &sender, bool receipt) {
  QMutexLocker l(&mutex_);
  QStringList ids;
  {
    ImStoreStatement q(db_, "SELECT id FROM messages WHERE peer=? AND sender=? AND receipt=? AND " IM_STORE_BURN_TERM);
    if (!q) {
      fail("burn ids");
      return 0;
    }
    imStoreBind(q.st, 1, peer);
    imStoreBind(q.st, 2, sender);
    sqlite3_bind_int(q.st, 3, receipt ? 1 : 0);
    while (sqlite3_step(q.st) == SQLITE_ROW) ids << imStoreColumnText(q.st, 0);
  }
  int removed = 0;
  for (const QString &id : ids) removed += remove(peer, id) ? 1 : 0;
  return removed;
}

QHash<QString, qint64> ImChatStore::lastTimes() {
  QMutexLocker l(&mutex_);
  // One index probe a conversation, not a walk over every message.
  ImStoreStatement q(db_, "SELECT peer, (SELECT MAX(time) FROM messages m WHERE m.peer=c.peer) FROM conversations c");
  QHash<QString, qint64> out;
  while (q && sqlite3_step(q.st) == SQLITE_ROW)
    if (sqlite3_column_type(q.st, 1) != SQLITE_NULL)
      out.insert(imStoreColumnText(q.st, 0), sqlite3_column_int64(q.st, 1));
  return out;
}

QHash<QString, int> ImChatStore::unreadCounts() {
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, "SELECT peer, n FROM unread_counts WHERE n>0");
  QHash<QString, int> out;
  while (q && sqlite3_step(q.st) == SQLITE_ROW) out.insert(imStoreColumnText(q.st, 0), sqlite3_column_int(q.st, 1));
  return out;
}

QHash<QString, ImChatStore::Summary> ImChatStore::summaries(const QStringList &peers) {
  QMutexLocker l(&mutex_);
  QHash<QString, Summary> out;
  out.reserve(peers.size());
  for (const QString &peer : peers) out.insert(peer, Summary{last(peer), unread(peer)});
  return out;
}

int ImChatStore::unread(const QString &peer) {
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, "SELECT n FROM unread_counts WHERE peer=?");
  imStoreBind(q.st, 1, peer);
  return sqlite3_step(q.st) == SQLITE_ROW ? sqlite3_column_int(q.st, 0) : 0;
}

bool ImChatStore::setRead(const QString &peer, const ImMessagePtr &m, bool read) {
  if (!m) return false;
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, "UPDATE messages SET read=? WHERE id=? AND peer=?");
  sqlite3_bind_int(q.st, 1, read);
  imStoreBind(q.st, 2, m->msgId());
  imStoreBind(q.st, 3, peer);
  if (sqlite3_step(q.st) != SQLITE_DONE) return fail("read");
  if (sqlite3_changes(db_) == 0) return false;
  touch(peer);
  const bool changed = m->read() != read;
  m->setRead(read);
  if (changed) unreadChanged();
  return true;
}

bool ImChatStore::remove(const QString &peer, const QString &id) {
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, "DELETE FROM messages WHERE id=? AND peer=?");
  imStoreBind(q.st, 1, id);
  imStoreBind(q.st, 2, peer);
  if (sqlite3_step(q.st) != SQLITE_DONE) return fail("delete");
  const bool removed = sqlite3_changes(db_) > 0;
  if (removed) {
    touch(peer);
    if (ImMessagePtr m = live_.take(id).lock()) m->store_.reset();
    unreadChanged();
  }
  return removed;
}

// Messages of a peer whose rows are gone no longer write back to the store;
// ids nobody holds are forgotten on the way.
void ImChatStore::detachLivePeer(const QString &peer) {
  live_.removeIf([&](const auto &it) {
    ImMessagePtr m = it.value().lock();
    if (!m || m->chatPeer() != peer) return !m;
    m->store_.reset();
    return true;
  });
}

bool ImChatStore::removeAll(const QString &peer) {
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, "DELETE FROM messages WHERE peer=?");
  imStoreBind(q.st, 1, peer);
  if (sqlite3_step(q.st) != SQLITE_DONE) return fail("delete");
  touch(peer);
  detachLivePeer(peer);
  unreadChanged();
  return true;
}

ImConversationPtr ImChatStore::conversation(const QString &peer, ImChatType type, bool create) {
  QMutexLocker l(&mutex_);
  if (ImConversationPtr c = conversations_.value(peer)) return c;
  ImStoreStatement q(db_, "SELECT chatType FROM conversations WHERE peer=?");
  imStoreBind(q.st, 1, peer);
  if (sqlite3_step(q.st) == SQLITE_ROW) {
    type = ImChatType(std::clamp(sqlite3_column_int(q.st, 0), 0, 2));
  } else {
    if (!create) return nullptr;
    ImStoreStatement add(db_, "INSERT INTO conversations(peer, chatType, ext) VALUES(?,?,'{}')");
    imStoreBind(add.st, 1, peer);
    sqlite3_bind_int(add.st, 2, int(type));
    if (sqlite3_step(add.st) != SQLITE_DONE) {
      fail("conversation");
      return nullptr;
    }
    touch(peer);
  }
  auto c = std::make_shared<ImConversation>(peer, type, weak_from_this());
  conversations_.insert(peer, c);
  return c;
}

ImConversationList ImChatStore::conversations() {
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, "SELECT peer, chatType FROM conversations ORDER BY rowid");
  ImConversationList out;
  while (sqlite3_step(q.st) == SQLITE_ROW) {
    const QString peer = imStoreColumnText(q.st, 0);
    ImConversationPtr c = conversations_.value(peer);
    if (!c) {
      c = std::make_shared<ImConversation>(peer, ImChatType(std::clamp(sqlite3_column_int(q.st, 1), 0, 2)),
                                           weak_from_this());
      conversations_.insert(peer, c);
    }
    out.append(c);
  }
  return out;
}

bool ImChatStore::removeConversation(const QString &peer, bool deleteMessages) {
  QMutexLocker l(&mutex_);
  if (!exec("BEGIN IMMEDIATE")) return false;
  ImStoreStatement q(db_, "DELETE FROM conversations WHERE peer=?");
  imStoreBind(q.st, 1, peer);
  bool ok = sqlite3_step(q.st) == SQLITE_DONE;
  if (ok && deleteMessages) {
    ImStoreStatement d(db_, "DELETE FROM messages WHERE peer=?");
    imStoreBind(d.st, 1, peer);
    ok = sqlite3_step(d.st) == SQLITE_DONE;
  }
  if (!ok) {
    fail("remove conversation");
    exec("ROLLBACK");
    return false;
  }
  if (!exec("COMMIT")) {
    exec("ROLLBACK");
    return false;
  }
  conversations_.remove(peer);
  touch(peer);
  if (deleteMessages) detachLivePeer(peer);
  unreadChanged();
  return true;
}

QVariantMap ImChatStore::conversationExt(const QString &peer) {
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, "SELECT ext FROM conversations WHERE peer=?");
  imStoreBind(q.st, 1, peer);
  return sqlite3_step(q.st) == SQLITE_ROW ? imStoreMap(imStoreColumnText(q.st, 0)) : QVariantMap();
}

bool ImChatStore::setConversationExt(const QString &peer, const QVariantMap &ext) {
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, "UPDATE conversations SET ext=? WHERE peer=?");
  imStoreBind(q.st, 1, imStoreJson(ext));
  imStoreBind(q.st, 2, peer);
  if (sqlite3_step(q.st) != SQLITE_DONE) return fail("conversation extras");
  if (sqlite3_changes(db_) == 0) return false;
  touch(peer);
  return true;
}

bool ImChatStore::hasCommand(const QString &id) {
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, "SELECT 1 FROM commands WHERE id=?");
  imStoreBind(q.st, 1, id);
  return sqlite3_step(q.st) == SQLITE_ROW;
}

bool ImChatStore::addCommand(const QString &id) {
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, "INSERT OR IGNORE INTO commands(id) VALUES(?)");
  imStoreBind(q.st, 1, id);
  return sqlite3_step(q.st) == SQLITE_DONE || fail("command");
}

bool ImChatStore::addPendingReceipt(const QString &id) {
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, "INSERT OR IGNORE INTO receipts(id) VALUES(?)");
  imStoreBind(q.st, 1, id);
  return sqlite3_step(q.st) == SQLITE_DONE || fail("receipt");
}

QStringList ImChatStore::pendingReceipts() {
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, "SELECT id FROM receipts ORDER BY rowid");
  QStringList out;
  while (sqlite3_step(q.st) == SQLITE_ROW) out.append(imStoreColumnText(q.st, 0));
  return out;
}

bool ImChatStore::removePendingReceipt(const QString &id) { return removePendingReceipts({id}); }

bool ImChatStore::removePendingReceipts(const QStringList &ids) {
  QMutexLocker l(&mutex_);
  if (!exec("BEGIN IMMEDIATE")) return false;
  ImStoreStatement q(db_, "DELETE FROM receipts WHERE id=?");
  for (const QString &id : ids) {
    sqlite3_reset(q.st);
    imStoreBind(q.st, 1, id);
    if (sqlite3_step(q.st) != SQLITE_DONE) {
      fail("receipt");
      exec("ROLLBACK");
      return false;
    }
  }
  return exec("COMMIT") || (exec("ROLLBACK"), false);
}

bool ImChatStore::addOutgoingCommand(const QString &id, const QJsonObject &frame) {
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, "INSERT OR IGNORE INTO outbox(id, frame) VALUES(?,?)");
  imStoreBind(q.st, 1, id);
  imStoreBind(q.st, 2, QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
  return sqlite3_step(q.st) == SQLITE_DONE || fail("outbox");
}

QList<QJsonObject> ImChatStore::outgoingCommands() {
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, "SELECT frame FROM outbox ORDER BY rowid");
  QList<QJsonObject> out;
  while (sqlite3_step(q.st) == SQLITE_ROW) {
    const QJsonObject frame = QJsonDocument::fromJson(imStoreColumnText(q.st, 0).toUtf8()).object();
    if (!frame.isEmpty()) out.append(frame);
  }
  return out;
}

bool ImChatStore::removeOutgoingCommand(const QString &id) {
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, "DELETE FROM outbox WHERE id=?");
  imStoreBind(q.st, 1, id);
  return sqlite3_step(q.st) == SQLITE_DONE || fail("outbox");
}

int ImChatStore::failInterrupted() {
  QMutexLocker l(&mutex_);
  if (!exec("UPDATE messages SET phase=3 WHERE outgoing=1 AND phase IN (0,1)")) return -1;
  const int n = sqlite3_changes(db_);
  if (n > 0) touchAll();
  for (auto it = live_.begin(); it != live_.end(); ++it) {
    ImMessagePtr m = it.value().lock();
    if (m && m->isOutgoing() && (m->sendPhase() == ImSendState::Pending || m->sendPhase() == ImSendState::Sending))
      m->setSendPhase(ImSendState::Failed);
  }
  return n;
}

// ImConversation: every call goes to the store.

QVariantMap ImConversation::customFields() const {
  auto s = store_.lock();
  return s ? s->conversationExt(peer_) : QVariantMap();
}
void ImConversation::setCustomFields(const QVariantMap &fields) {
  if (auto s = store_.lock()) s->setConversationExt(peer_, fields);
}
ImMessagePtr ImConversation::lastMessage() const {
  auto s = store_.lock();
  return s ? s->last(peer_) : nullptr;
}
int ImConversation::unreadTotal() const {
  auto s = store_.lock();
  return s ? s->unread(peer_) : 0;
}
ImMessageList ImConversation::fetchStoredPage(qint64 beforeMs, int count) const {
  auto s = store_.lock();
  return s ? s->page(peer_, beforeMs, count) : ImMessageList();
}
ImMessageList ImConversation::fetchStoredMessages() const {
  auto s = store_.lock();
  return s ? s->all(peer_) : ImMessageList();
}
ImMessageList ImConversation::fetchStoredMessagesOfKind(ImBodyType kind) const {
  auto s = store_.lock();
  return s ? s->ofKind(peer_, kind) : ImMessageList();
}
ImMessageList ImConversation::fetchStoredMessagesWithRead(bool read) const {
  auto s = store_.lock();
  return s ? s->withRead(peer_, read) : ImMessageList();
}
bool ImConversation::markRead(const ImMessagePtr &message, bool read) {
  auto s = store_.lock();
  return s && s->setRead(peer_, message, read);
}
bool ImConversation::updateMessage(const ImMessagePtr &message) {
  auto s = store_.lock();
  return s && message && message->chatPeer() == peer_ && s->update(message);
}
bool ImConversation::deleteMessage(const QString &messageId) {
  auto s = store_.lock();
  return s && s->remove(peer_, messageId);
}
int ImConversation::burnMessageCount(const QString &sender, bool receiptSent) const {
  auto s = store_.lock();
  return s ? s->burnCount(peer_, sender, receiptSent) : 0;
}
int ImConversation::deleteBurnMessages(const QString &sender, bool receiptSent) {
  auto s = store_.lock();
  return s ? s->removeBurn(peer_, sender, receiptSent) : 0;
}
bool ImConversation::deleteAllMessages() {
  auto s = store_.lock();
  return s && s->removeAll(peer_);
}
