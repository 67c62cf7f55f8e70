// The store's messages: writing and updating them, reading them back by
// conversation, kind and read state, burn-after-reading counts and removal.
#include "ImChatStore.h"
#include "ImChatStoreSql.h"
#include <QJsonArray>
#include <QSet>
#include <algorithm>
#include <limits>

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
  if (!added) {
    // The row is this message's (sent again under its id by another copy of
    // it): the copy written is the one a deletion cuts off.
    QMutexLocker ml(&m->mutex_);
    if (m->store_.lock().get() != this) {
      m->store_ = weak_from_this();
      live_.insert(m->id_, m);
    }
    return true;
  }
  live_.insert(m->msgId(), m);
  conversation(m->chatPeer(), m->chatType(), true);
  if (!m->read()) unreadChanged();
  return true;
}

bool ImChatStore::insertAll(const ImMessageList &messages, ImMessageList *fresh) {
  QMutexLocker l(&mutex_);
  if (!exec("BEGIN IMMEDIATE")) return false;
  deferring_ = true;
  ImMessageList added;
  for (const ImMessagePtr &m : messages) {
    bool isNew = false;
    if (!writeMessage(m, &isNew)) {
      exec("ROLLBACK");
      for (const ImMessagePtr &a : added) a->store_.reset();
      publishDeferred(false);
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
      publishDeferred(false);
      return false;
    }
  }
  if (!exec("COMMIT")) {
    exec("ROLLBACK");
    for (const ImMessagePtr &a : added) a->store_.reset();
    publishDeferred(false);
    return false;
  }
  for (const ImMessagePtr &m : added) {
    live_.insert(m->msgId(), m);
    if (!conversations_.contains(m->chatPeer()))
      conversations_.insert(m->chatPeer(), std::make_shared<ImConversation>(m->chatPeer(), m->chatType(), weak_from_this()));
  }
  publishDeferred(true);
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

ImMessageList ImChatStore::select(const char *sql, const QString &peer, std::initializer_list<qint64> values,
                                  bool reverse) {
  QMutexLocker l(&mutex_);
  ImStoreStatement q(db_, QByteArray("SELECT ") + kImChatStoreColumns + " FROM messages " + sql);
  ImMessageList out;
  if (!q) {
    fail("select");
    return out;
  }
  imStoreBind(q.st, 1, peer);
  int i = 2;
  for (qint64 v : values) sqlite3_bind_int64(q.st, i++, v);
  while (sqlite3_step(q.st) == SQLITE_ROW) out.append(fromRow(q.st));
  if (reverse) std::reverse(out.begin(), out.end());
  // Forget the ids nobody holds any more.
  if (live_.size() > 4096) live_.removeIf([](const auto &it) { return it.value().expired(); });
  return out;
}

ImMessageList ImChatStore::page(const QString &peer, const ImMessagePtr &before, int count) {
  if (count <= 0) return {};
  if (!before) return select("WHERE peer=? ORDER BY time DESC, rowid DESC LIMIT ?", peer, {count}, true);
  // The bound's place as stored: messages of one millisecond (a burst, an
  // offline batch) are told apart by the order they were stored in. A bound
  // no longer stored leaves its whole millisecond in the page.
  qint64 time = before->timeMs();
  qint64 row = std::numeric_limits<qint64>::max();
  QMutexLocker l(&mutex_);
  {
    ImStoreStatement q(db_, "SELECT time, rowid FROM messages WHERE id=? AND peer=?");
    if (!q) {
      fail("page bound");
      return {};
    }
    imStoreBind(q.st, 1, before->msgId());
    imStoreBind(q.st, 2, peer);
    if (sqlite3_step(q.st) == SQLITE_ROW) {
      time = sqlite3_column_int64(q.st, 0);
      row = sqlite3_column_int64(q.st, 1);
    }
  }
  // Walks the (peer, time) index back from the bound, whose rows are in
  // rowid order within a time: a page reads no more than its own rows and
  // the bound's millisecond.
  return select("WHERE peer=? AND (time, rowid) < (?, ?) ORDER BY time DESC, rowid DESC LIMIT ?", peer,
                {time, row, count}, true);
}

ImMessageList ImChatStore::all(const QString &peer) {
  return select("WHERE peer=? ORDER BY time, rowid", peer, {}, false);
}

ImMessageList ImChatStore::ofKind(const QString &peer, ImBodyType kind) {
  return select("WHERE peer=? AND kind=? ORDER BY time, rowid", peer, {int(kind)}, false);
}

ImMessageList ImChatStore::withRead(const QString &peer, bool read) {
  // The unread ones through their own index: marking a chat read at its
  // opening reads no more than them.
  if (!read) return select("WHERE peer=? AND read=0 ORDER BY time, rowid", peer, {}, false);
  return select("WHERE peer=? AND read=1 ORDER BY time, rowid", peer, {}, false);
}

ImMessagePtr ImChatStore::last(const QString &peer) {
  const ImMessageList l = select("WHERE peer=? ORDER BY time DESC, rowid DESC LIMIT 1", peer, {}, false);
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
  QHash<QString, Summary> out;
  out.reserve(peers.size());
  QStringList unknown;
  {
    std::lock_guard<std::mutex> v(versionMutex_);
    for (const QString &peer : peers) {
      const auto it = summaries_.constFind(peer);
      if (it != summaries_.cend()) out.insert(peer, *it);
      else unknown << peer;
    }
  }
  if (unknown.isEmpty()) return out;
  QMutexLocker l(&mutex_);
  QHash<QString, Summary> read;
  for (const QString &peer : unknown) read.insert(peer, Summary{last(peer), unread(peer)});
  // Read with the store held, so no write came between: kept until the next.
  std::lock_guard<std::mutex> v(versionMutex_);
  for (auto it = read.cbegin(); it != read.cend(); ++it) {
    summaries_.insert(it.key(), *it);
    out.insert(it.key(), *it);
  }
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

bool ImChatStore::setReadAll(const QString &peer, const ImMessageList &messages, bool read) {
  QMutexLocker l(&mutex_);
  if (messages.isEmpty()) return true;
  if (!exec("BEGIN IMMEDIATE")) return false;
  ImStoreStatement q(db_, "UPDATE messages SET read=? WHERE id=? AND peer=?");
  if (!q) {
    exec("ROLLBACK");
    return fail("read");
  }
  ImMessageList written;
  for (const ImMessagePtr &m : messages) {
    if (!m) continue;
    sqlite3_reset(q.st);
    sqlite3_bind_int(q.st, 1, read);
    imStoreBind(q.st, 2, m->msgId());
    imStoreBind(q.st, 3, peer);
    if (sqlite3_step(q.st) != SQLITE_DONE) {
      fail("read");
      exec("ROLLBACK");
      return false;
    }
    if (sqlite3_changes(db_) > 0) written << m;
  }
  if (!exec("COMMIT")) {
    exec("ROLLBACK");
    return false;
  }
  if (written.isEmpty()) return true;
  touch(peer);
  bool changed = false;
  for (const ImMessagePtr &m : written) {
    changed = changed || m->read() != read;
    m->setRead(read);
  }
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
    if (onMessagesRemoved) onMessagesRemoved(peer);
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
  if (onMessagesRemoved) onMessagesRemoved(peer);
  return true;
}
