// The store's conversations and their extras, the commands, receipts and
// outgoing frames it keeps across restarts, and ImConversation, whose every
// call goes to the store.
#include "ImChatStore.h"
#include "ImChatStoreSql.h"
#include <algorithm>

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
  if (deleteMessages && onMessagesRemoved) onMessagesRemoved(peer);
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

bool ImChatStore::addPendingReceipts(const ImMessageList &messages, QStringList *kept) {
  QMutexLocker l(&mutex_);
  QStringList ids;
  if (messages.isEmpty()) return true;
  if (!exec("BEGIN IMMEDIATE")) return false;
  // Only the flag: the rest of the row is as it was stored. One already
  // marked was given before: its receipt went or waits, it never goes twice.
  ImStoreStatement flag(db_, "UPDATE messages SET receipt=1 WHERE id=? AND receipt IS NOT 1");
  ImStoreStatement keep(db_, "INSERT OR IGNORE INTO receipts(id) VALUES(?)");
  if (!flag || !keep) {
    exec("ROLLBACK");
    return fail("receipt");
  }
  for (const ImMessagePtr &m : messages) {
    sqlite3_reset(flag.st);
    imStoreBind(flag.st, 1, m->msgId());
    if (sqlite3_step(flag.st) != SQLITE_DONE) {
      fail("receipt");
      exec("ROLLBACK");
      return false;
    }
    if (sqlite3_changes(db_) == 0) continue;
    sqlite3_reset(keep.st);
    imStoreBind(keep.st, 1, m->msgId());
    if (sqlite3_step(keep.st) != SQLITE_DONE) {
      fail("receipt");
      exec("ROLLBACK");
      return false;
    }
    ids << m->msgId();
  }
  if (!exec("COMMIT")) {
    exec("ROLLBACK");
    return false;
  }
  if (kept) *kept = ids;
  return true;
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
ImMessageList ImConversation::fetchStoredPage(const ImMessagePtr &before, int count) const {
  auto s = store_.lock();
  return s ? s->page(peer_, before, count) : ImMessageList();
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
bool ImConversation::markRead(const ImMessageList &messages, bool read) {
  auto s = store_.lock();
  return s && s->setReadAll(peer_, messages, read);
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
