#pragma once
// What the messaging host keeps in SQLite in its data folder (im.sqlite):
// the ids of stored messages (a resend is known), each account's queue of
// frames until the account confirms them, the groups and who muted which,
// the contact pairs and the contact requests waiting for an answer, and the
// group and contact operations done under their clients' ids (a repeat is
// answered as the first was), and the attachment files a message names.
// Any thread.
#include <QPair>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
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

  // A member's group or contact operation under his client's id: kept with
  // the change it made, in the same transaction, with the answer he was
  // given. A member's ids are kept for kOpSeconds, the newest kOpsKept of
  // them; each change drops what is older from the index (the expired rows
  // and the member's own beyond his share), never reading the whole table.
  struct Done {
    QString account, opId;
    QJsonObject answer;
    double at = 0;  // seconds of the host's clock
  };
  static constexpr int kOpsKept = 256;
  static constexpr double kOpSeconds = 24 * 3600;
  // The answer a member was given for the operation under this id, while kept.
  std::optional<QJsonObject> opAnswer(const QString &account, const QString &opId, double now);
  bool enqueue(QList<Queued> &items);
  // A message about to be stored names these attachment files (their
  // paths), each then kept for good: 1 named, 0 none named as one is gone,
  // -1 not stored.
  int nameFiles(const QStringList &paths);
  // Removes an attachment file unless a message names it; false when one
  // does (the file stays). A message naming it meanwhile waits for this.
  bool removeUnnamedFile(const QString &path);
  QList<Queued> queued(const QString &account, int limit = -1);
  int queuedCount(const QString &account);
  bool confirm(const QString &account, const QList<qint64> &qids);
  // The sender of a one-to-one message with this id sent to reader.
  std::optional<QString> senderFor(const QString &id, const QString &reader);
  // Read receipts of reader. Each id of a one-to-one message sent to him that
  // he had not said he read is marked read and the frame frameFor makes for
  // its sender (none: the sender hears nothing) queued, in one step; a repeat
  // queues nothing, now or later. *unknown: the ids of no message sent to him.
  using ReceiptFrame = std::function<std::optional<Queued>(const QString &sender, const QString &id)>;
  bool takeReceipts(const QString &reader, const QStringList &ids, const ReceiptFrame &frameFor, QList<Queued> &items,
                    int *unknown);

  QList<SeedData::Group> groups();
  std::optional<SeedData::Group> group(const QString &groupId);
  bool saveGroup(const SeedData::Group &g);
  void replaceGroups(const QList<SeedData::Group> &groups);
  bool isMuted(const QString &groupId, const QString &account);
  bool setMuted(const QString &groupId, const QString &account, bool muted, const Done *done = nullptr);
  // A robot's greeting of an account, kept for good so that every copy he
  // signs in on gets it; true the first time, false after or on failure.
  bool keepGreeting(const QString &robot, const QString &account, const QJsonObject &frame);
  QList<QJsonObject> greetingsFor(const QString &account);
  // A member's change of a group: the group as it is afterwards (saved) or
  // gone (dissolved, with its mutes), and the event frames, in one step; a
  // new group with the most members it takes. With done, the operation too:
  // false when its id was kept before (nothing changed).
  bool createGroup(const SeedData::Group &g, int maxMembers, QList<Queued> &items, const Done *done = nullptr);
  bool changeGroup(const SeedData::Group &g, QList<Queued> &items, const Done *done = nullptr);
  bool dropGroup(const QString &groupId, QList<Queued> &items, const Done *done = nullptr);
  // Largest member count a group was made for (500 for the fixture's).
  int maxMembers(const QString &groupId);

  // Contact pairs (kept both ways) and requests waiting for their addressee.
  // The changes queue their event frames in the same transaction.
  QStringList contactsOf(const QString &account);
  bool areContacts(const QString &a, const QString &b);
  // The requests waiting for the addressee's answer: sender and message.
  QList<QPair<QString, QString>> requestsFor(const QString &addressee);
  bool addRequest(const QString &from, const QString &to, const QString &message, QList<Queued> &items,
                  const Done *done = nullptr);
  // 1 answered, 0 no such request, -1 not stored. accept makes the pair.
  int answerRequest(const QString &from, const QString &to, bool accept, QList<Queued> &items,
                    const Done *done = nullptr);
  // 1 removed, 0 no such pair, -1 not stored.
  int removePair(const QString &a, const QString &b, QList<Queued> &items, const Done *done = nullptr);
  using ContactPairs = QList<QPair<QString, QStringList>>;
  // Drops every pair and request; each listed pair is kept both ways, in order.
  void replaceContacts(const ContactPairs &pairs);
  // The contacts fixture: account -> its contacts, in the file's order.
  static ContactPairs loadContacts();
  // The requests fixture, each queued for its addressee as it would have come.
  void seedRequests();

 private:
  bool exec(const char *sql);
  bool writeGroup(const SeedData::Group &g);  // under the lock
  bool insertQueued(QList<Queued> &items);
  // Under the lock, in a transaction: keeps the operation, and drops the
  // expired ones and the member's beyond his share.
  bool keepDone(const Done &done);
  // Runs change inside BEGIN IMMEDIATE ... COMMIT under the lock, with the
  // operation done kept; a negative or zero answer rolls back.
  int inTransaction(const std::function<int()> &change, QList<Queued> &items, const Done *done = nullptr);
  std::mutex mutex_;
  sqlite3 *db_ = nullptr;
};
