#include "SignInFailures.h"

#include <algorithm>

SignInFailures::SignInFailures(int limit, double windowSeconds, int maxKeys)
    : limit_(std::max(limit, 1)), window_(windowSeconds), maxKeys_(std::max(maxKeys, 1)) {}

void SignInFailures::prune(const QString &key, double now) {
  auto it = times_.find(key);
  if (it == times_.end()) return;
  it->removeIf([&](double t) { return now - t >= window_; });
  if (it->isEmpty()) times_.erase(it);
}

void SignInFailures::sweep(double now) {
  if (now < nextSweep_ && times_.size() < maxKeys_) return;
  nextSweep_ = now + window_ / 10;
  for (auto it = times_.begin(); it != times_.end();) {
    it->removeIf([&](double t) { return now - t >= window_; });
    it = it->isEmpty() ? times_.erase(it) : std::next(it);
  }
}

bool SignInFailures::locked(const QString &key, double now) {
  sweep(now);
  prune(key, now);
  const auto it = times_.constFind(key);
  return it != times_.constEnd() && it->size() >= limit_;
}

void SignInFailures::record(const QString &key, double now) {
  sweep(now);
  if (!times_.contains(key) && times_.size() >= maxKeys_) {
    // Full of live keys: the one quiet longest makes room.
    auto oldest = times_.begin();
    for (auto it = times_.begin(); it != times_.end(); ++it)
      if (it->last() < oldest->last()) oldest = it;
    times_.erase(oldest);
  }
  QList<double> &times = times_[key];
  times.append(now);
  // Only whether `limit` fall within the window counts: older ones say nothing more.
  if (times.size() > limit_) times.remove(0, times.size() - limit_);
}
