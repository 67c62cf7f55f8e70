#pragma once
// The count of an SMS-code button: a tick at once, then one a second on the
// app clock; the title counts from 60 down to 2 and the button is ready
// again 59 seconds after the request. Setting the count to 0 ends it at the
// next tick. Ticks stop when the owner goes away.
#include <QObject>
#include <QPointer>
#include <functional>

#include "Clock.h"

class SmsCountdown {
 public:
  static constexpr int kStart = 60;
  // busy(second): the button is waiting and shows second; ready(): restored.
  SmsCountdown(QObject *owner, std::function<void(long second)> busy, std::function<void()> ready);
  ~SmsCountdown();

  long second() const { return second_; }
  void setSecond(long s) { second_ = s; }
  // Count back to 60 and tick at once (a running count is restarted).
  void start();
  // One tick; schedules the next while the count lasts.
  void tick();
  bool isRunning() const { return timer_ != 0; }

 private:
  QPointer<QObject> owner_;
  std::function<void(long)> busy_;
  std::function<void()> ready_;
  long second_ = kStart;
  Clock::TimerId timer_ = 0;
};
