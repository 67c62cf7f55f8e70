#pragma once
// Where the HTTP host's connections wait for their next request head. One
// thread watches every waiting connection, so a peer that sends its head a
// line at a time, or nothing at all, holds no worker: the whole head must
// arrive within kHeadSeconds of the wait's start (the first byte of a kept-
// alive connection's next request within the keep-alive time), else the
// connection closes. A whole head goes to a worker, and the connections of one
// address hold at most kWorkersPerAddress workers at once; the address's
// further requests wait here for one of its own to end. The library's own
// jobs (the accepting loop's) run on the same workers.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>
#include <httplib.h>

#include "StandinWorkers.h"

class StandinConnections : public httplib::TaskQueue {
 public:
  static constexpr std::chrono::seconds kHeadSeconds{4};
  static constexpr size_t kWorkersPerAddress = StandinWorkers::kMaxThreads / 4;
  // Waiting connections an address may have; the one waiting longest gives way.
  static constexpr size_t kWaitingPerAddress = 1024;
  // No app request has a head anywhere near this; a longer one is refused.
  static constexpr size_t kMaxHeadBytes = 32 * 1024;

  // Serves the one request whose head is at the start of the stream (the
  // library's own request handling); false when the connection must close.
  using Serve = std::function<bool(httplib::Stream &, bool closeConnection, bool &connectionClosed)>;
  struct Limits {
    std::chrono::milliseconds keepAlive;
    std::chrono::milliseconds read;
    std::chrono::milliseconds write;
    size_t requestsPerConnection;
  };

  StandinConnections(Limits limits, Serve serve);
  ~StandinConnections() override;

  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

  // A connection just accepted: it waits for its first head here.
  void admit(int fd);

 private:
  struct Arrival {
    int fd = -1;
    std::string held;  // bytes already read past the last request
    size_t served = 0;
    std::string address;
  };
  struct Waiting {
    int fd = -1;
    std::string head;
    std::chrono::steady_clock::time_point since;
    bool heard = false;  // a byte has come
    bool whole = false;  // the head is in; waiting for a worker
    size_t served = 0;
    std::string address;
  };
  struct Share {
    size_t busy = 0;     // workers serving the address
    size_t waiting = 0;  // its connections here
    std::deque<uint64_t> order;  // its waiting ones, oldest first (some gone)
    std::deque<uint64_t> whole;  // those with a whole head, in arrival order
  };
  struct Handoff;

  void watch();
  bool takeArrivals();
  void park(Arrival arrival);
  void hear(uint64_t id);
  void headIsIn(uint64_t id);
  void drop(uint64_t id, const char *reply);
  void dispatch(const std::string &address);
  void settle(const std::string &address);
  int expire();
  void serveOn(Handoff &handoff);
  void finished(const std::string &address, Arrival *again);

  const Limits limits_;
  const Serve serve_;
  StandinWorkers workers_;
  int epoll_ = -1;
  int wake_ = -1;
  std::thread watcher_;

  std::mutex inboxMutex_;
  std::vector<Arrival> arrivals_;
  std::vector<std::string> freed_;
  bool stopping_ = false;
  bool shutDown_ = false;

  // The watcher's own.
  uint64_t lastId_ = 0;
  std::unordered_map<uint64_t, Waiting> waiting_;
  std::unordered_map<std::string, Share> shares_;
  std::deque<uint64_t> unheard_;     // in arrival order: the keep-alive deadline
  std::deque<uint64_t> unfinished_;  // in arrival order: the head deadline
};
