#pragma once
// The app's one source of "now" and of timed callbacks. Tests install a
// VirtualClock and advance it, so long timers run in microseconds.
#include <QDateTime>
#include <QTimeZone>
#include <QObject>
#include <functional>
#include <memory>

class Clock {
 public:
  using TimerId = quint64;
  virtual ~Clock() = default;

  // Seconds since 1970 with sub-second precision.
  virtual double now() const = 0;
  QDateTime currentDateTime() const;
  // Time zone used for calendar texts ("today", "yesterday").
  virtual QTimeZone timeZone() const;

  // Runs fn on the main thread after `seconds`; returns an id for cancel().
  virtual TimerId schedule(double seconds, std::function<void()> fn) = 0;
  virtual void cancel(TimerId id) = 0;

  static Clock &instance();
  // Installs a clock for the process (tests); nullptr restores the real clock.
  static void install(std::shared_ptr<Clock> clock);
  // Changes with every install: times read from one clock say nothing on the next.
  static quint64 generation();
};

class RealClock : public Clock {
 public:
  RealClock();
  ~RealClock() override;
  double now() const override;
  TimerId schedule(double seconds, std::function<void()> fn) override;
  void cancel(TimerId id) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// Manually advanced clock. Timers fire in time order inside advance().
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(double startSeconds = 1.7e9, QTimeZone zone = QTimeZone::utc());
  ~VirtualClock() override;
  double now() const override;
  QTimeZone timeZone() const override;
  void setTimeZone(QTimeZone zone);
  void setNow(double seconds);
  void advance(double seconds);
  TimerId schedule(double seconds, std::function<void()> fn) override;
  void cancel(TimerId id) override;
  int pendingTimers() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
