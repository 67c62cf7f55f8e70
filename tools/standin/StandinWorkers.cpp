/*
 * Workers take jobs in arrival order from one deque; mutex_ guards the deque, the counters and the
 * stop flag. enqueue() grows the pool, work() shrinks it back towards the minimum, and shutdown()
 * joins the threads once they have drained the queue.
 */
#include "StandinWorkers.h"

#include <chrono>

namespace {
// A thread above the minimum that finds no work for this long ends.
constexpr std::chrono::seconds kSpareThreadIdle{30};
}  // namespace

StandinWorkers::StandinWorkers(size_t minThreads, size_t maxThreads)
    : min_(minThreads), max_(maxThreads < minThreads ? minThreads : maxThreads) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < min_; ++i) {
    ++live_;
    threads_.emplace_back([this] { work(); });
  }
}

StandinWorkers::~StandinWorkers() { shutdown(); }

void StandinWorkers::enqueue(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(fn));
    // Every idle thread may already be promised to an earlier job.
    if (idle_ < jobs_.size() && live_ < max_) {
      // One idle thread and two queued jobs (1 < 2) start another. Counted here, so the next
      // enqueue() sees it before it runs.
      ++live_;
      threads_.emplace_back([this] { work(); });
    }
  }
  wake_.notify_one();
}

void StandinWorkers::shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Joined outside the lock, which workers need to finish; a second call finds nothing left to
    // join.
    threads.swap(threads_);
  }
  wake_.notify_all();
  for (std::thread &t : threads)
    if (t.joinable()) t.join();
}

size_t StandinWorkers::threadCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return live_;
}

void StandinWorkers::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    const bool woken = wake_.wait_for(lock, kSpareThreadIdle, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    // A timeout means the queue is empty, so no job is stranded.
    if (!woken && live_ > min_) break;  // a spare thread with nothing to do
    if (jobs_.empty()) {
      if (stopping_) break;
      continue;
    }
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
  --live_;
}
