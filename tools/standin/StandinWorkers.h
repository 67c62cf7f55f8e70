#pragma once
// Worker threads of the stand-in's HTTP host. A worker serves one whole
// request at a time and never waits on a peer (StandinConnections gathers the
// request and sends what the peer does not take of the reply at once). The
// pool starts a few threads and adds one whenever a job finds none free, up
// to a ceiling; threads idle for a while end again.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>
#include <httplib.h>

class StandinWorkers : public httplib::TaskQueue {
 public:
  static constexpr size_t kMinThreads = 4;
  static constexpr size_t kMaxThreads = 256;

  explicit StandinWorkers(size_t minThreads = kMinThreads, size_t maxThreads = kMaxThreads);
  ~StandinWorkers() override;

  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

  size_t threadCount() const;

 private:
  void work();

  const size_t min_;
  const size_t max_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t live_ = 0;  // threads that have not ended
  size_t idle_ = 0;  // threads waiting for a job
  bool stopping_ = false;
};
