#pragma once
// What the messaging host keeps in SQLite in its data folder (im.sqlite):
// the ids of stored messages (a resend is known), each account's queue of
// frames until the account confirms them, the groups and who muted which,
// the contact pairs and the contact requests waiting for an answer, and the
// group and contact operations done under their clients' ids (a repeat is
// answered as the first was), and the attachment files a message names.
// What a member stores here is charged to him on the ledger (MemberLedger),
// judged from its counts in memory and written in the same transaction as
// the write. Any thread.
//
// The host's thread writes a turn's work in one transaction (openBatch,
// commitBatch): each call of it is a step that is taken back alone when it
// fails or is refused; what another thread writes meanwhile goes in the same
// transaction. Outside a batch each call is a transaction of its own. The
// write-ahead log is copied back by a worker (SqliteLogWorker), never by a
// commit on the caller's thread.
#include <QPair>
#include <QSet>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "MemberLedger.h"
#include "SqliteLogWorker.h"
#include "SeedData.h"
#include "SqliteStatements.h"

struct sqlite3;

class ImHubStore {
 public:
  explicit ImHubStore(const QString &dataDir);
  ~ImHubStore();
  ImHubStore(const ImHubStore &) = delete;
  ImHubStore &operator=(const ImHubStore &) = delete;
  bool isOpen() const { return db_ != nullptr; }

  // The host's turn, on its thread: every write from here to commitBatch()
  // goes in one transaction, begun at the first of them.
  void openBatch();
  // Commits what the batch wrote (with the ledger's counts and the ids that
  // go); false when it could not: nothing of it is kept, and the ledger's
  // counts are read again from the tables.
  bool commitBatch();
  // Transactions committed so far (tests).
  int commits() const { return commits_.load(); }

  // The log is copied back once it holds kLogPages; past kLogBoundPages the
  // host writes nothing more until the worker has copied all of it, so that
  // the log starts over (logBeyondBound, catchUpLog). When it starts over its
  // file is cut back to kLogFileBytes, above what the bound and a turn take,
  // so that only a turn of large messages makes the writer cut it (a cut can
  // wait for the file system's journal).
  static constexpr int kLogPages = 512;
  static constexpr int kLogBoundPages = 1024;
  static constexpr qint64 kLogFileBytes = 6 * 1024 * 1024;
  bool logBeyondBound() const;
  // A pass of the worker; `then` runs on the worker's thread after it.
  void catchUpLog(std::function<void()> then);

  // A sender's message ids are kept while a retry of his can come: 24 hours,
  // his newest kIdsKept of them (the app sends again at most its 1,000
  // unanswered ones, ImChatService::kUnansweredKept); a read receipt's row
  // goes with its message's id. The expired go first, oldest first, a few at
  // each commit, and a sender's beyond his share as he sends.
  static constexpr int kIdsKept = 2000;
  static constexpr double kIdSeconds = 24 * 3600;

  struct Queued {
    QString account;
    QJsonObject frame;
    qint64 qid = 0;
    // A frame still queued for the account under the same key is replaced
    // by this one (a group's changes: he hears the group as it is now).
    QString replaces{};
  };
  // What a member's storing came to: done, a resend of an id taken before
  // (nothing queued again), refused by his bounds (nothing written), an
  // attachment it names gone, or not written.
  enum class Stored { Done, Duplicate, Refused, Gone, Failed };
  // Records the message (sender, id), keeps the attachment files it names
  // (their paths) for good and queues its frames, in one step, charged to
  // payer (none: the host's own, never refused). A group message is stored
  // once, each member's row naming it.
  Stored storeMessage(const QString &payer, const QString &sender, const QString &id, const QString &recipient,
                      int chatType, QList<Queued> &items, const QStringList &files = {});
  // A change an operation would make beyond its member's bounds.
  static constexpr int kRefused = -2;
  // A change its member may not make however much room he has (more groups
  // than a member owns).
  static constexpr int kTooMany = -3;
  // What a row naming a group message's one copy costs its sender.
  static constexpr qint64 kRefBytes = 96;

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
  // Queues frames of the host's own (charged to nobody).
  bool enqueue(QList<Queued> &items);
  // Removes an attachment file unless a message names it; false when one
  // does (the file stays). A message naming it meanwhile waits for this.
  bool removeUnnamedFile(const QString &path);
  QList<Queued> queued(const QString &account, int limit = -1);
  // The account's queue after qid `after`, oldest first: at most `limit`
  // frames and, but for the first, `bytes` of them (-1: any); *more, when
  // given: frames are left after these.
  QList<Queued> queuedAfter(const QString &account, qint64 after, int limit, qint64 bytes, bool *more = nullptr);
  int queuedCount(const QString &account);
  bool confirm(const QString &account, const QList<qint64> &qids);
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
  int setMuted(const QString &groupId, const QString &account, bool muted, const Done *done = nullptr);
  // A robot's greeting of an account, kept for good so that every copy he
  // signs in on gets it; true the first time, false after or on failure.
  bool keepGreeting(const QString &robot, const QString &account, const QJsonObject &frame);
  QList<QJsonObject> greetingsFor(const QString &account);
  // A member's change of a group: the group as it is afterwards (saved) or
  // gone (dissolved, with its mutes), and the event frames, in one step; a
  // new group with the most members it takes. With done, the operation too,
  // charged to its member: 1 done, -1 not stored (also when its id was kept
  // before: nothing changed), kRefused beyond his bounds; a new group whose
  // owner owns maxOwned already (-1: any number), kTooMany.
  int createGroup(const SeedData::Group &g, int maxMembers, QList<Queued> &items, const Done *done = nullptr,
                  int maxOwned = -1);
  int changeGroup(const SeedData::Group &g, QList<Queued> &items, const Done *done = nullptr);
  int dropGroup(const QString &groupId, QList<Queued> &items, const Done *done = nullptr);
  // Largest member count a group was made for (500 for the fixture's).
  int maxMembers(const QString &groupId);

  // Contact pairs (kept both ways) and requests waiting for their addressee.
  // The changes queue their event frames in the same transaction; their
  // answers as the group changes' (kRefused beyond the member's bounds).
  QStringList contactsOf(const QString &account);
  bool areContacts(const QString &a, const QString &b);
  // The requests waiting for the addressee's answer: sender and message.
  QList<QPair<QString, QString>> requestsFor(const QString &addressee);
  int addRequest(const QString &from, const QString &to, const QString &message, QList<Queued> &items,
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

  // The ledger for the HTTP hosts' storing (posts' and letters' pictures,
  // uploads): 1 admitted and charged, 0 refused (nothing charged), -1 not
  // written; and what went given back.
  int charge(const MemberLedger::Charge &charge);
  void release(const QString &member, int count, qint64 bytes);
  // What the ledger holds for a member now, stored within his window, and
  // what one sender has queued for one recipient (tests, reports).
  MemberLedger::Totals heldBy(const QString &member);
  MemberLedger::Totals windowOf(const QString &member);
  MemberLedger::Totals pairOf(const QString &payer, const QString &recipient);

 private:
  bool exec(const char *sql);
  // A statement kept for the connection's life, run once (BEGIN, SAVEPOINT ...).
  bool run(const char *sql);
  // The ledger's and the ids' columns and tables, added to a folder of an
  // older host.
  bool migrate();
  bool writeGroup(const SeedData::Group &g);  // under the lock
  // Under the lock: queues the frames, each held as payer's (none: charged
  // to nobody) until taken; with body, each row names that one copy of a
  // group message.
  bool insertQueued(QList<Queued> &items, const QString &payer, qint64 body = 0);
  // A row that went (taken or replaced): what it held given back.
  bool releaseRow(const QString &account, const QString &payer, qint64 bytes, qint64 body);
  // Under the lock: keeps the operation, and drops the expired ones and the
  // member's beyond his share.
  bool keepDone(const Done &done);
  // Runs change in a step, with the operation done kept and charged to its
  // member (kRefused beyond his window, before change runs); a negative or
  // zero answer takes the step back.
  int inTransaction(const std::function<int()> &change, QList<Queued> &items, const Done *done = nullptr);

  // A step of writing, under the lock: inside the open batch a savepoint of
  // it, else a transaction of its own (ImHubStoreSteps.cpp). Taken back
  // unless kept.
  class Step {
   public:
    explicit Step(ImHubStore &store);
    ~Step();
    Step(const Step &) = delete;
    Step &operator=(const Step &) = delete;
    bool began() const { return began_; }
    // Keeps what it wrote; false when that failed (all of it taken back).
    bool keep();

   private:
    ImHubStore &store_;
    bool began_ = false, own_ = false, settled_ = false;
  };
  // Before a transaction commits: the ledger's changed counts, and the ids
  // that go.
  bool beforeCommit();
  // A transaction that did not commit: the counts read again.
  void reload();
  // Message ids: one kept for sender, and those that go.
  void idKept(const QString &sender);
  bool dropIds();
  bool loadIdCounts();

  std::mutex mutex_;
  sqlite3 *db_ = nullptr;
  SqliteStatements statements_;
  MemberLedger ledger_;
  // The batch: the thread it is open for, and whether its transaction began.
  std::thread::id batchThread_;
  bool batchOpen_ = false, batchBegun_ = false;
  std::atomic<int> commits_{0};
  // Ids kept a sender, those of the current step, and the senders whose
  // ids grew since the last commit.
  QHash<QString, int> idsOf_;
  QStringList stepIds_;
  QSet<QString> idsGrown_;
  std::unique_ptr<SqliteLogWorker> logWorker_;
};
