#pragma once
// What the messaging host keeps in SQLite in its data folder (im.sqlite):
// the ids of stored messages (a resend is known), each account's queue of
// frames until the account confirms them, the groups and who muted which.
// Any thread.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>
#include <utility>

#include "SeedData.h"

struct sqlite3;

class ImHubStore {
 public:
  explicit ImHubStore(const QString &dataDir);
  ~ImHubStore();
  ImHubStore(const ImHubStore &) = delete;
  ImHubStore &operator=(const ImHubStore &) = delete;
  bool isOpen() const { return db_ != nullptr; }

  struct Queued {
    QString account;
    QJsonObject frame;
    qint64 qid = 0;
  };
  // Records the message (sender, id) and queues its frames, in one step.
  // *duplicate: the sender stored this id before (nothing is queued again).
  bool storeMessage(const QString &sender, const QString &id, const QString &recipient, int chatType,
                    QList<Queued> &items, bool *duplicate);
  bool enqueue(QList<Queued> &items);
  QList<Queued> queued(const QString &account, int limit = -1);
  int queuedCount(const QString &account);
  bool confirm(const QString &account, const QList<qint64> &qids);
  // The sender of a one-to-one message with this id sent to reader.
  std::optional<QString> senderFor(const QString &id, const QString &reader);

  QList<SeedData::Group> groups();
  std::optional<SeedData::Group> group(const QString &groupId);
  bool saveGroup(const SeedData::Group &g);
  void replaceGroups(const QList<SeedData::Group> &groups);
  bool isMuted(const QString &groupId, const QString &account);
  bool setMuted(const QString &groupId, const QString &account, bool muted);

 private:
  bool exec(const char *sql);
  bool insertQueued(QList<Queued> &items);
  std::mutex mutex_;
  sqlite3 *db_ = nullptr;
};
