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
// stored before stays. Judging and charging are one step with the write:
// the tables live in im.sqlite and every call runs under ImHubStore's lock,
// inside its transaction. What the host sends of its own (notices, robots,
// receipts) is charged to nobody.
#include <QString>

struct sqlite3;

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

  explicit MemberLedger(sqlite3 *db) : db_(db) {}
  // The ledger's tables (created when missing).
  static const char *schema();

  // Each call below runs under the store's lock, inside its transaction.
  // Whether the charge fits the member's bounds at `now` (seconds).
  bool admits(const Charge &charge, double now) const;
  // Whether one more queued item of `bytes` from payer to recipient fits.
  bool admitsPair(const QString &payer, const QString &recipient, qint64 bytes) const;
  // Records the charge (false: not written).
  bool charge(const Charge &charge, double now);
  bool chargePair(const QString &payer, const QString &recipient, qint64 bytes);
  // Gives back what went: held count and bytes, and a pair's item.
  bool release(const QString &member, int count, qint64 bytes);
  bool releasePair(const QString &payer, const QString &recipient, qint64 bytes);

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
  static qint64 slotOf(double now, const Bounds &b);
  sqlite3 *db_;
};
