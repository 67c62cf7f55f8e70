#pragma once
// The local chat store of one account: SQLite in WAL mode (as the preferences
// store uses it) with attachments in a folder beside it. Any thread; one live
// ImMessage per id for as long as anyone holds it.
#include "ImConversation.h"
#include "ImMessage.h"
#include "SqliteLogWorker.h"
#include <QHash>
#include <QJsonObject>
#include <QRecursiveMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;
struct sqlite3_stmt;

// The store's recursive lock, taken by the main thread first: a receive
// writing a burst takes it again and again, and a plain mutex lets it win
// each time while the window waits for a row count. Others step back (a
// bounded moment) while the main thread waits.
class ImStoreLock {
 public:
  void lock();
  void unlock();

 private:
  QRecursiveMutex mutex_;
  std::atomic<int> mainWaiting_{0};
  std::atomic<const void *> owner_{nullptr};
  int depth_ = 0;  // only touched by the owner
};

class ImChatStore : public std::enable_shared_from_this<ImChatStore> {
 public:
  // Opens or creates DIR/chat.sqlite and DIR/files; null (with *error) on failure.
  static std::shared_ptr<ImChatStore> open(const QString &dir, QString *error = nullptr);
  ~ImChatStore();
  ImChatStore(const ImChatStore &) = delete;
  ImChatStore &operator=(const ImChatStore &) = delete;

  QString directory() const { return dir_; }
  QString attachmentDirectory() const;
  QString lastError() const;

  // Stores a new message; *fresh is false when its id was stored already (then
  // nothing changes). False when the write failed.
  bool insert(const ImMessagePtr &m, bool *fresh = nullptr);
  // All in one transaction; *fresh gets the messages that were new, in order.
  bool insertAll(const ImMessageList &messages, ImMessageList *fresh);
  // Writes the changing fields (send state, flags, extras, bodies).
  bool update(const ImMessagePtr &m);
  bool saveExtras(const QString &id, const QVariantMap &ext);

  ImMessagePtr message(const QString &id);
  // Up to count messages stored before `before` (null: the newest), oldest
  // first. The store's order is (time, then the order of storing), and a
  // page's bound is its place in it, so messages that share a millisecond
  // with the bound are neither skipped nor taken twice. A bound deleted
  // meanwhile has no place: the page then holds all of its millisecond, and
  // the caller drops what it shows already.
  ImMessageList page(const QString &peer, const ImMessagePtr &before, int count);
  ImMessageList all(const QString &peer);
  // The stored messages whose first body is of that kind, oldest first.
  ImMessageList ofKind(const QString &peer, ImBodyType kind);
  // The stored messages whose local read flag is `read`, oldest first.
  ImMessageList withRead(const QString &peer, bool read);
  // Every conversation's latest message time / unread count, in one query
  // (peers without messages / without unread ones are absent). Counts are
  // kept as messages are written, read and deleted, never recounted.
  QHash<QString, qint64> lastTimes();
  QHash<QString, int> unreadCounts();
  // Burn-after-reading messages (extras holding "isYHJF") of one sender whose
  // receipt flag is `receipt`: counted, or removed (how many), through an
  // index of them alone, so the rest of the history is not read.
  int burnCount(const QString &peer, const QString &sender, bool receipt);
  int removeBurn(const QString &peer, const QString &sender, bool receipt);
  ImMessagePtr last(const QString &peer);
  int unread(const QString &peer);
  // The latest message and unread count of each peer. A batch of received
  // messages leaves its conversations' summaries read when it commits (on the
  // writing thread), so a screen refreshing its rows during a burst takes
  // them without waiting for the writer; the others are read under one hold
  // of the store and kept until their conversation is written again.
  struct Summary {
    ImMessagePtr last;
    int unread = 0;
  };
  QHash<QString, Summary> summaries(const QStringList &peers);
  bool setRead(const QString &peer, const ImMessagePtr &m, bool read);
  // The same for many messages of one conversation, in one transaction; false
  // when the write failed (messages of another conversation are left alone).
  bool setReadAll(const QString &peer, const ImMessageList &messages, bool read);
  bool remove(const QString &peer, const QString &id);
  bool removeAll(const QString &peer);

  ImConversationPtr conversation(const QString &peer, ImChatType type, bool create);
  ImConversationList conversations();
  bool removeConversation(const QString &peer, bool deleteMessages);
  QVariantMap conversationExt(const QString &peer);
  bool setConversationExt(const QString &peer, const QVariantMap &ext);

  // Command messages are not kept, only their ids, so a redelivery is known.
  bool hasCommand(const QString &id);
  bool addCommand(const QString &id);

  // Read receipts waiting for the host to take them.
  // Marks the stored ones' receipts sent and keeps them waiting, in one
  // transaction; *kept gets their ids (a message not stored is left out).
  bool addPendingReceipts(const ImMessageList &messages, QStringList *kept);
  QStringList pendingReceipts();
  bool removePendingReceipt(const QString &id);
  bool removePendingReceipts(const QStringList &ids);  // in one transaction

  // Command frames waiting for the host, oldest first (a command is not kept
  // as a message: clearing a chat must not take its own command with it).
  bool addOutgoingCommand(const QString &id, const QJsonObject &frame);
  QList<QJsonObject> outgoingCommands();
  bool removeOutgoingCommand(const QString &id);

  // Messages left pending or sending by a process that ended: they become failed.
  int failInterrupted();

  // Called (on the calling thread) after unread counts may have changed.
  std::function<void()> onUnreadChanged;
  // Called (on the calling thread) after the member deleted messages of a
  // conversation: one of them may be on its way out.
  std::function<void(const QString &peer)> onMessagesRemoved;

  // Every write that can change what a conversation's row shows (its latest
  // message, its unread count, its being there) moves the change version;
  // versions are unique across stores of one process. Neither waits for a
  // write under way: a batch's conversations change when it has committed.
  quint64 changeVersion() const;
  // The conversations written after `version`; *everything is set when that
  // cannot be told (another store, a write touching many), then the list is empty.
  QStringList peersChangedSince(quint64 version, bool *everything) const;

  // The write-ahead log is copied back into the database by a connection of
  // its own on a worker thread once it holds this many pages, never inside a
  // commit of the caller's thread.
  static constexpr int kCheckpointPages = 1000;
  // Checkpoints the worker has finished, and the pages in the log after the
  // last commit (for tests).
  int checkpointsDone() const { return logWorker_ ? logWorker_->passesDone() : 0; }
  int logPages() const { return logWorker_ ? logWorker_->logPages() : 0; }

 private:
  explicit ImChatStore(const QString &dir);
  bool exec(const char *sql);
  bool fail(const char *what);
  bool fillKinds();
  bool keepUnreadCounts();
  bool writeMessage(const ImMessagePtr &m, bool *fresh);
  // A statement kept prepared in *slot, reset for new bindings; null on failure.
  sqlite3_stmt *cached(sqlite3_stmt **slot, const char *sql);
  ImMessagePtr fromRow(sqlite3_stmt *st);
  // Binds the peer, then the values, in order.
  ImMessageList select(const char *sql, const QString &peer, std::initializer_list<qint64> values, bool reverse);
  void unreadChanged();
  static int busyWait(void *, int tries);
  void startCheckpointer();
  // Called with the mutex held. While a batch is written the touched peers
  // wait in deferred_ and change together with their summaries after it.
  void touch(const QString &peer);
  void touchAll();
  void publishDeferred(bool withSummaries);
  void detachLivePeer(const QString &peer);

  QString dir_;
  sqlite3 *db_ = nullptr;
  sqlite3_stmt *insertMessage_ = nullptr;
  sqlite3_stmt *insertConversation_ = nullptr;
  mutable ImStoreLock mutex_;
  QString error_;
  QHash<QString, std::weak_ptr<ImMessage>> live_;
  QHash<QString, ImConversationPtr> conversations_;
  // The change versions and the summaries known, under their own lock: the
  // main thread reads them while a writer holds the store.
  mutable std::mutex versionMutex_;
  quint64 version_ = 0;
  quint64 allChangedAt_ = 0;
  QHash<QString, quint64> changedAt_;
  QHash<QString, Summary> summaries_;
  bool deferring_ = false;  // store mutex
  QSet<QString> deferred_;  // store mutex

  // The log worker and its connection, opened with the store (so it is the
  // same file even when a damaged one was set aside) and closed by it.
  std::unique_ptr<SqliteLogWorker> logWorker_;
};
