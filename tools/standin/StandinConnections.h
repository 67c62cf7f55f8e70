#pragma once
// Where the HTTP host's connections are held while no worker serves them.
// One thread (the watcher) reads every request, head and body, and writes
// every reply the peer does not take at once; a worker gets only a whole
// request and never waits on a peer, so peers that send or read slowly, or
// not at all, hold no worker. Deadlines and bounds: StandinLimits. A body,
// and a reply not taken at once, go on while bytes move (408 after a stall,
// or once they fall behind a floor a slow phone link meets). The connections
// and the bytes held are bounded per address block (IPv4 /24, IPv6 /64) and
// in all. When a block's bound on connections is passed, its connection that
// has moved least for its age gives way: the silent, then the slowest in bytes
// a second; at its bound on bytes, the same among those of its address holding
// most, so a member at his own address keeps his upload beside a flood from
// other addresses of his block (one carrier's NAT). When a bound in all is
// passed, the block holding most gives way the same way, so a block holding
// less than its share is never cut while another holds more.
// The watcher also takes in new connections from the listening socket, so
// that needs no worker.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>
#include <httplib.h>

#include "StandinLimits.h"
#include "StandinReplySource.h"
#include "StandinWorkers.h"

class StandinConnections {
 public:
  // No app request has a head anywhere near this; a longer one is refused.
  static constexpr size_t kMaxHeadBytes = 32 * 1024;

  // Serves the one request held in the stream (the library's own request
  // handling); false when the connection must close.
  using Serve = std::function<bool(httplib::Stream &, bool closeConnection, bool &connectionClosed)>;

  // Asked on the watcher's thread once the head of a request with a body is
  // in: the whole reply (which closes the connection) for a request a route
  // refuses from its head alone, or nothing to let the body come. Quick, and
  // never waits.
  using HeadCheck = std::function<std::optional<std::string>(const std::string &method, const std::string &path,
                                                             const httplib::Headers &headers)>;

  // Serves the connections of a bound, listening socket (not closed here).
  StandinConnections(const StandinLimits &limits, Serve serve, HeadCheck headCheck, int listenFd);
  ~StandinConnections();
  StandinConnections(const StandinConnections &) = delete;
  StandinConnections &operator=(const StandinConnections &) = delete;

  // Stops taking connections in and closes those held; requests being
  // served end first.
  void shutdown();

  StandinLoad load() const;
  // The bound on connections held when the limits leave it to the host:
  // most of the descriptors the process may open, so that taking in one
  // more never finds none left (the messaging host needs its own).
  static size_t connectionsForDescriptorLimit(size_t workers);

  // Asked by a route's content provider while a worker serves its request:
  // whether the reply's next `length` bytes, `source`'s from `offset`, are
  // left for the watcher to read and send a piece at a time as the peer
  // takes them (once the peer holds the reply up); the provider then writes
  // that many bytes of nothing to the library's sink (they are counted, not
  // kept). False: the provider writes them itself.
  static bool sendLater(std::shared_ptr<const StandinReplySource> source, uint64_t offset, uint64_t length);

 private:
  using SteadyClock = std::chrono::steady_clock;
  enum class Phase { Head, Body, Ready, Reply };
  // A connection as it stood when ranked; one that moved since is ranked again.
  struct Ranked {
    uint64_t id = 0;
    size_t moved = 0;
    SteadyClock::time_point since;
    Phase phase = Phase::Head;
  };
  // Who gives way next, least moving first; made again when old or used up,
  // so that no eviction looks at every connection.
  struct Ranking {
    std::vector<Ranked> order;
    size_t next = 0;
    SteadyClock::time_point madeAt;
  };
  struct Share;
  struct Address;
  struct Conn;
  // Blocks in the order they give way at a bound in all: holding most first,
  // of equal ones the one taken in first. Kept as they change, so no choice
  // looks at every block.
  struct Holding {
    size_t held = 0;
    uint64_t seq = 0;
    Share *share = nullptr;
    bool operator<(const Holding &o) const { return held != o.held ? held > o.held : seq < o.seq; }
  };
  struct Handoff;
  // A connection a worker hands back: its reply not yet taken, and the bytes
  // of the next request already read.
  struct Returned {
    Share *share = nullptr;
    std::string address;
    int fd = -1;
    std::string rest;
    std::string reply;
    std::vector<StandinReplyPart> later;  // the reply's parts after `reply`
    bool keep = false;
    size_t served = 0;
  };

  static void closeConnection(int fd);
  // A connection that never said a word is reset, not closed in turn.
  static void resetConnection(int fd);

  void wakeWatcher();
  void watch();
  void acceptSome();
  void resumeAccepting();
  bool takeInbox();
  uint64_t hold(Share &share, const std::string &address, int fd, std::string in, size_t served);
  void park(Share &share, const std::string &address, int fd, std::string in, size_t served);
  void parkReturned(Returned returned);
  void startWaiting(Conn &c);
  void hear(uint64_t id);
  void speak(uint64_t id);
  // The reply's next piece in `out`, from its parts left for later; false
  // when its source can no longer give it.
  bool nextPiece(Conn &c);
  // What the bytes held so far make of the request.
  void advance(Conn &c);
  bool headIsIn(Conn &c, size_t headEnd);
  bool answerAndClose(Conn &c, std::string answer);
  void bodyAdvance(Conn &c);
  void requestIsWhole(Conn &c);
  void drop(uint64_t id, const char *reply);
  void enforce(Share &share);
  // The block's connection that has moved least for its age gives way; when
  // `holdingBytes`, the one of its address holding most bytes, among those
  // holding bytes. False when there is none.
  bool giveWay(Share &share, bool holdingBytes);
  // The same in the block holding most (of connections, or of bytes).
  bool giveWayInAll(bool holdingBytes);
  uint64_t leastMoving(Ranking &ranking, const std::list<uint64_t> &conns, bool holdingBytes);
  void rank(Ranking &ranking, const std::list<uint64_t> &conns, bool holdingBytes, SteadyClock::time_point now);
  double pace(const Conn &c, SteadyClock::time_point now) const;
  // Counts bytes read or taken now.
  void movedNow(Conn &c, size_t bytes, SteadyClock::time_point now);
  void dispatch();
  void serveOn(Handoff &handoff);
  int expire();

  // A body's or an unfinished reply's deadline, from what has moved.
  SteadyClock::time_point progressDeadline(const Conn &c) const;
  void setDeadline(Conn &c, std::chrono::steady_clock::time_point at);
  void clearDeadline(Conn &c);
  bool setInterest(Conn &c, uint32_t events);
  void setWeight(Conn &c, size_t bytes);
  void account(Share &share, long connections, long bytes);
  // The connection leaves the host's books (closed, or handed to a worker).
  void forget(Conn &c);
  // A block that holds nothing is forgotten, at the end of the turn.
  void settle(Share &share);
  void settleAll();

  const StandinLimits limits_;
  const size_t maxConnections_;
  const Serve serve_;
  const HeadCheck headCheck_;
  StandinWorkers workers_;
  const int listen_;
  int epoll_ = -1;
  int wake_ = -1;
  std::thread watcher_;

  std::mutex inboxMutex_;
  std::vector<Returned> returned_;
  bool stopping_ = false;
  bool shutDown_ = false;

  std::atomic<size_t> loadConnections_{0};
  std::atomic<size_t> loadBytes_{0};
  std::atomic<size_t> loadBusy_{0};

  // The watcher's own.
  uint64_t lastId_ = 1;  // 0 and 1 name the wake-up and the listening socket
  std::chrono::steady_clock::time_point acceptPausedUntil_;
  std::unordered_map<uint64_t, Conn> conns_;
  std::unordered_map<std::string, Share> shares_;  // by block
  uint64_t lastShare_ = 0;
  std::set<Holding> byConnections_;  // the blocks holding connections
  std::set<Holding> byBytes_;        // the blocks holding bytes
  std::set<std::pair<std::chrono::steady_clock::time_point, uint64_t>> deadlines_;
  // Blocks with whole requests and a worker of their share free, in turn.
  std::deque<Share *> runnable_;
  std::vector<std::string> unsettled_;
  char readBuffer_[64 * 1024];
  size_t heldConnections_ = 0;
  size_t heldBytes_ = 0;
  size_t busy_ = 0;
};
