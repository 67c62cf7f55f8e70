#pragma once
// Queues and timers in the shape the screens expect: the main queue, a
// global pool, serial queues, after-delay, repeating timers and once.
// Every delay runs on Clock::instance().
#include "Clock.h"
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <mutex>

namespace Dispatch {

// Runs fn on the main thread at the next turn of the event loop.
void mainAsync(std::function<void()> fn);
// Same, but dropped when `guard` is destroyed first.
void mainAsync(QObject *guard, std::function<void()> fn);
// Runs fn on the thread pool.
void globalAsync(std::function<void()> fn);
// Runs fn on the main thread after `seconds` of the clock.
Clock::TimerId after(double seconds, std::function<void()> fn);
Clock::TimerId after(double seconds, QObject *guard, std::function<void()> fn);
void cancel(Clock::TimerId id);
// Once-only initialisation guard.
void once(std::once_flag &flag, const std::function<void()> &fn);
// Puts the calling worker thread below the main thread (ten nice steps below
// it, at most 19, on Linux and Android), once; the main thread is left alone. The pool's jobs, the serial
// queues and the app's own worker threads run so: on a phone's two cores a
// burst of work off the main thread must not take the main thread's turns.
void setBackgroundPriority();

// Jobs run one at a time, in order, off the main thread.
class SerialQueue {
 public:
  explicit SerialQueue(const QString &label);
  ~SerialQueue();
  void async(std::function<void()> fn);
  // Blocks until every job queued so far has run.
  void drain();

 private:
  struct Impl;
  std::shared_ptr<Impl> d;
};

}  // namespace Dispatch

// Repeating timer on the clock; stops when destroyed.
class RepeatingTimer {
 public:
  RepeatingTimer() = default;
  ~RepeatingTimer();
  RepeatingTimer(const RepeatingTimer &) = delete;
  RepeatingTimer &operator=(const RepeatingTimer &) = delete;
  void start(double interval, std::function<void()> fn);
  void stop();
  bool isActive() const { return active_; }

 private:
  void arm();
  double interval_ = 0;
  std::function<void()> fn_;
  Clock::TimerId id_ = 0;
  bool active_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
