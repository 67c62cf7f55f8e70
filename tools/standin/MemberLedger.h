#pragma once
// What one member makes the hosts keep, on disk and in the messaging queues,
// is charged to him here: every path that stores for a member asks before it
// writes (docs/standin.md, "What a member may make the hosts keep").
//
// A member has two bounds, each a count and bytes:
// - over the window: what he stored within its last hour (messages, files
//   named or uploaded, posts' and letters' pictures, group and contact
//   operations), each counted once, when it is stored;
// - held: what the hosts keep for him now (queued frames until their
//   recipients confirm them, a group message's one copy until its last
//   member has it, the files his messages named, his posts' and letters'
//   pictures), given back when it goes.
// A message also charges the pair of its sender and recipient: what one
// sender has queued for one recipient and the recipient has not taken, so
// nobody fills another member's queue.
//
// Beyond a bound the storing is refused and nothing is written; what was
// stored before stays. The counts are judged from memory: loaded from their
// tables in im.sqlite when the store opens, and what changed written back in
// the same transaction as the writes it was charged for, so the tables stay
// the truth across a restart. Every call runs under ImHubStore's lock. What
// the host sends of its own (notices, robots, receipts) is charged to nobody.
#include <QHash>
#include <QSet>
#include <QString>
#include <array>
#include <optional>
#include <vector>

class SqliteStatements;

class MemberLedger {
 public:
  struct Bounds {
    double windowSeconds = 3600;
    int windowCount = 20000;
    qint64 windowBytes = 256ll * 1024 * 1024;
    int heldCount = 100000;
    qint64 heldBytes = 1024ll * 1024 * 1024;
    // Queued by one sender for one recipient and not yet taken.
    int pairCount = 20000;
    qint64 pairBytes = 64ll * 1024 * 1024;
  };
  // The bounds in force, for every host of the process: the defaults above
  // unless set (the tests make them smaller).
  static Bounds bounds();
  static void setBounds(const Bounds &bounds);

  // One thing stored for a member: `count` things of `bytes` in all; what
  // counts toward the window, and what is held until released.
  struct Charge {
    QString member;
    int count = 1;
    qint64 bytes = 0;
    bool window = true;
    bool held = true;
    // False: charged, never refused (the frames an operation queues, once
    // the operation itself is admitted).
    bool judged = true;
  };

  // The refusal a member hears, where a route answers in words.
  static inline const char *const kRefusal = "您存放的内容已达上限，请稍后再试";
  // The messaging host's refusal code (docs/im-protocol.md).
  static inline const char *const kRefusalCode = "overQuota";

  // The ledger's tables (created when missing).
  static const char *schema();
  // Reads the tables afresh (at start, and after a transaction that did not
  // commit): what memory held is dropped. False when they do not read.
  bool load(SqliteStatements &statements);
  // Writes what changed since the last write, in the caller's transaction.
  bool write(SqliteStatements &statements);

  // Whether the charge fits the member's bounds at `now` (seconds).
  bool admits(const Charge &charge, double now) const;
  // Whether one more queued item of `bytes` from payer to recipient fits.
  bool admitsPair(const QString &payer, const QString &recipient, qint64 bytes) const;
  void charge(const Charge &charge, double now);
  void chargePair(const QString &payer, const QString &recipient, qint64 bytes);
  // Gives back what went: held count and bytes, and a pair's item.
  void release(const QString &member, int count, qint64 bytes);
  void releasePair(const QString &payer, const QString &recipient, qint64 bytes);

  // A step of a transaction: what changes after mark() is taken back by
  // undo() (the step rolled back), or kept from the next mark() on.
  void mark();
  void undo();

  // What a member holds now, and stored within the window (tests, reports).
  struct Totals {
    int count = 0;
    qint64 bytes = 0;
  };
  Totals held(const QString &member) const;
  Totals window(const QString &member, double now) const;
  Totals pair(const QString &payer, const QString &recipient) const;

 private:
  // The window is kept in slots of a twelfth of it, the oldest leaving
  // whole: what counts is what came within the last 11 to 12 slots.
  static constexpr int kSlots = 12;
  static qint64 slotOf(double now, const Bounds &b);
  struct Slot {
    qint64 slot = 0;
    Totals totals;
  };
  using Slots = std::vector<Slot>;
  static QString pairKey(const QString &payer, const QString &recipient);
  // Each change's value before it, for undo().
  struct Before {
    enum Kind { Held, Window, Pair } kind;
    QString key;
    std::optional<Totals> totals;
    std::optional<Slots> windowSlots;
  };
  void rememberHeld(const QString &member);
  void rememberPair(const QString &key);
  void rememberWindow(const QString &member);

  QHash<QString, Totals> held_;
  QHash<QString, Slots> window_;
  QHash<QString, Totals> pairs_;  // by pairKey
  // Changed since the last write: members (held), members and their slots
  // (window; the slots that left go with the member's next write), pairs.
  QSet<QString> heldChanged_, pairsChanged_;
  QHash<QString, QSet<qint64>> windowChanged_;
  QHash<QString, qint64> windowLeft_;  // member -> slots up to this one left
  std::vector<Before> befores_;
};
