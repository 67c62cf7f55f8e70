/*
 * Two tables that slow down repeated sign-in attempts, each a hash of keys beside a list of the
 * same keys in order of last change. A hash entry holds the iterator of its own list node, so a
 * key is moved or dropped without a search, and hash and list must change together. The caller
 * passes in the time, in the same seconds as the window.
 */
#include "SignInFailures.h"

#include <algorithm>

SignInFailures::SignInFailures(int limit, double windowSeconds, int maxKeys)
    : limit_(std::max(limit, 1)), window_(windowSeconds), maxKeys_(std::max(maxKeys, 1)) {}

void SignInFailures::remove(QHash<QString, Entry>::iterator it) {
  // The list node goes first, because its iterator lives in the hash entry that the next line
  // destroys.
  order_.erase(it->order);
  keys_.erase(it);
}

void SignInFailures::forget(const QString &key) {
  const auto it = keys_.find(key);
  if (it != keys_.end()) remove(it);
}

void SignInFailures::sweep(double now) {
  if (now < nextSweep_) return;
  // With a window of 600 seconds the next sweep is due 60 seconds on.
  nextSweep_ = now + window_ / 10;
  // In the order of their last failure: the first still live ends the sweep.
  while (!order_.empty()) {
    ++visited_;
    const auto it = keys_.find(order_.front());
    // last() needs a non-empty list, which holds because whatever empties a key's times also
    // removes the key.
    if (now - it->times.last().at < window_) break;
    remove(it);
  }
}

int SignInFailures::recent(const QString &key, double now) {
  sweep(now);
  const auto it = keys_.find(key);
  if (it == keys_.end()) return 0;
  // The sweep may not have been due, so the key's own old times are dropped here or they would
  // still count. One exactly a window old is out.
  it->times.removeIf([&](const Failure &f) { return now - f.at >= window_; });
  if (it->times.isEmpty()) {
    remove(it);
    return 0;
  }
  return int(it->times.size());
}

void SignInFailures::forgetFrom(const QString &key, const QString &from) {
  const auto it = keys_.find(key);
  if (it == keys_.end()) return;
  it->times.removeIf([&](const Failure &f) { return f.from == from; });
  if (it->times.isEmpty()) remove(it);
}

void SignInFailures::record(const QString &key, double now, const QString &from) {
  sweep(now);
  auto it = keys_.find(key);
  if (it == keys_.end()) {
    if (keys_.size() >= maxKeys_) {
      // Full of live keys: the one quiet longest makes room.
      ++visited_;
      remove(keys_.find(order_.front()));
    }
    it = keys_.insert(key, Entry{{}, order_.insert(order_.end(), key)});
  } else {
    // splice moves the node itself, so the iterator kept in the entry stays valid.
    order_.splice(order_.end(), order_, it->order);
  }
  QList<Failure> &times = it->times;
  times.append({now, from});
  // Only whether `limit` fall within the window counts: older ones say nothing more.
  if (times.size() > limit_) times.remove(0, times.size() - limit_);
}

GuessBudget::GuessBudget(int size, double windowSeconds) : size_(std::max(size, 1)), window_(windowSeconds) {}

double GuessBudget::renewed(const Entry &e, double now) const {
  // With size 5 and a window of 50 seconds, one attempt returns every 10: 2 left at time 100 is
  // 3.5 at 115. A clock that steps back adds nothing.
  return std::min(double(size_), e.left + std::max(0.0, now - e.at) * size_ / window_);
}

void GuessBudget::sweep(double now) {
  if (now < nextSweep_) return;
  nextSweep_ = now + window_ / 10;
  // A whole window after its last change any budget is full again; the
  // first younger one ends the sweep.
  while (!order_.empty()) {
    ++visited_;
    const auto it = keys_.find(order_.front());
    if (now - it->at < window_) break;
    order_.pop_front();
    keys_.erase(it);
  }
}

double GuessBudget::left(const QString &key, double now) {
  sweep(now);
  const auto it = keys_.constFind(key);
  return it == keys_.cend() ? double(size_) : renewed(*it, now);
}

bool GuessBudget::take(const QString &key, double now) {
  sweep(now);
  auto it = keys_.find(key);
  if (it == keys_.end()) it = keys_.insert(key, Entry{double(size_), now, order_.insert(order_.end(), key)});
  const double left = renewed(*it, now);
  // Leaving the entry unchanged lets renewal go on counting from the last successful change, so
  // refused tries do not delay it.
  if (left < 1) return false;
  it->left = left - 1;
  it->at = now;
  order_.splice(order_.end(), order_, it->order);
  return true;
}

void GuessBudget::giveBack(const QString &key, double now) {
  const auto it = keys_.find(key);
  if (it == keys_.end()) return;
  const double left = std::min(double(size_), renewed(*it, now) + 1);
  // A full budget equals a key not kept, so the entry can go.
  if (left >= size_) {
    order_.erase(it->order);
    keys_.erase(it);
    return;
  }
  it->left = left;
  it->at = now;
  order_.splice(order_.end(), order_, it->order);
}
