#include "SmsCountdown.h"

#include "Dispatch.h"

SmsCountdown::SmsCountdown(QObject *owner, std::function<void(long)> busy, std::function<void()> ready)
    : owner_(owner), busy_(std::move(busy)), ready_(std::move(ready)) {}

SmsCountdown::~SmsCountdown() { Dispatch::cancel(timer_); }

void SmsCountdown::start() {
  // One chain of ticks only: a second request must not double the pace.
  Dispatch::cancel(timer_);
  timer_ = 0;
  second_ = kStart;
  tick();
}

void SmsCountdown::tick() {
  timer_ = 0;
  if (busy_) busy_(second_);
  const long before = second_;
  --second_;
  if (before >= 2) {
    timer_ = Dispatch::after(1.0, owner_.data(), [this] { tick(); });
    return;
  }
  second_ = kStart;
  if (ready_) ready_();
}
