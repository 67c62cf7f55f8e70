#pragma once
// Wrong sign-ins by where they came from (a socket, an address), never by the
// account they named: a stranger's guesses slow down only himself. Each key
// keeps at most `limit` times; times older than the window go on their own
// (a sweep at most every tenth of the window), and the table holds at most
// `maxKeys` keys, the one whose last failure is oldest going first.
#include <QHash>
#include <QList>
#include <QString>

class SignInFailures {
 public:
  SignInFailures(int limit, double windowSeconds, int maxKeys);

  // `limit` failures of the key within the window.
  bool locked(const QString &key, double now);
  void record(const QString &key, double now);
  void forget(const QString &key) { times_.remove(key); }
  // Drops what the window has left behind (at most every tenth of it).
  void expire(double now) { sweep(now); }
  int size() const { return int(times_.size()); }

 private:
  void sweep(double now);
  void prune(const QString &key, double now);
  int limit_;
  double window_;
  int maxKeys_;
  double nextSweep_ = 0;
  QHash<QString, QList<double>> times_;
};
