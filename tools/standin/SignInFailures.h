#pragma once
// Wrong sign-ins by where they came from (a socket, an address, a block with
// the phone it named), never by the account alone: a stranger's guesses slow
// down only himself. Each key
// keeps at most `limit` times; times older than the window go on their own
// (a sweep at most every tenth of the window, whatever the size), and the
// table holds at most `maxKeys` keys, the one whose last failure is oldest
// going first. Keys are kept in the order of their last failure, so a full
// table makes room and a sweep ends without looking at the live keys: a
// refused sign-in costs a lookup.
#include <QHash>
#include <QList>
#include <QString>
#include <list>

class SignInFailures {
 public:
  SignInFailures(int limit, double windowSeconds, int maxKeys);

  // `limit` failures of the key within the window.
  bool locked(const QString &key, double now) { return recent(key, now) >= limit_; }
  // The key's failures within the window (`limit` at most: older ones are
  // not kept).
  int recent(const QString &key, double now);
  // `from` names where the failure came from, for forgetFrom.
  void record(const QString &key, double now, const QString &from = QString());
  void forget(const QString &key);
  // Forgets the key's failures that came from `from`.
  void forgetFrom(const QString &key, const QString &from);
  // Drops what the window has left behind (at most every tenth of it).
  void expire(double now) { sweep(now); }
  int size() const { return int(keys_.size()); }
  // Keys looked at by sweeps and to make room, all told (what the calls cost).
  qint64 visited() const { return visited_; }

 private:
  struct Failure {
    double at = 0;
    QString from;
  };
  struct Entry {
    QList<Failure> times;
    std::list<QString>::iterator order;
  };
  void sweep(double now);
  void remove(QHash<QString, Entry>::iterator it);
  int limit_;
  double window_;
  int maxKeys_;
  double nextSweep_ = 0;
  qint64 visited_ = 0;
  QHash<QString, Entry> keys_;
  std::list<QString> order_;  // oldest last failure first
};

// A budget of attempts a key, renewed at an even pace: a key starts with
// `size`, gets one back every window/size seconds, and never holds more than
// `size`, so no window holds more than about twice `size` (the whole budget,
// then what renews). A key whose budget is full again is forgotten: keys are
// kept in the order of their last change, and a sweep (at most every tenth
// of the window) ends at the first that may still be short.
class GuessBudget {
 public:
  GuessBudget(int size, double windowSeconds);

  // Takes one attempt; false, taking nothing, when less than one is left.
  bool take(const QString &key, double now);
  // Gives one back (the attempt proved its right to be made).
  void giveBack(const QString &key, double now);
  // What the key has left now (`size` for a key not kept).
  double left(const QString &key, double now);
  int size() const { return int(keys_.size()); }
  // Keys looked at by sweeps, all told (what the calls cost).
  qint64 visited() const { return visited_; }

 private:
  struct Entry {
    double left = 0;
    double at = 0;  // of the last change
    std::list<QString>::iterator order;
  };
  void sweep(double now);
  double renewed(const Entry &e, double now) const;
  int size_;
  double window_;
  double nextSweep_ = 0;
  qint64 visited_ = 0;
  QHash<QString, Entry> keys_;
  std::list<QString> order_;  // oldest last change first
};
