#pragma once
// The longest the calling thread's event loop went without a turn of a short
// timer: how long something held the loop. Qt only, so that the benchmarks'
// helper processes use it too.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

class BenchLoopGaps {
 public:
  explicit BenchLoopGaps(int intervalMs, Qt::TimerType type = Qt::PreciseTimer) {
    timer_.setTimerType(type);
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { mark(); });
  }
  void start() {
    reset();
    timer_.start();
  }
  void stop() { timer_.stop(); }
  // Forgets the gaps so far; the next one is counted from now.
  void reset() {
    longest_ = 0;
    since_.start();
  }
  // Ends the gap under way (also one the caller held the loop for itself).
  void mark() {
    longest_ = std::max(longest_, since_.nsecsElapsed() / 1e6);
    since_.restart();
  }
  double longestMs() const { return longest_; }
  // With the gap under way counted.
  double longestSoFarMs() const { return std::max(longest_, since_.nsecsElapsed() / 1e6); }

 private:
  QTimer timer_;
  QElapsedTimer since_;
  double longest_ = 0;
};
