// What the watcher holds: deadlines, the bounds on connections and bytes, and
// who gives way when one is passed: in the block that passed its own bound,
// or at a bound in all in the block holding most, the connection that has
// moved least for its age (for bytes, of the block's address holding most).
#include "StandinConnections.h"

#include <algorithm>
#include <set>
#include <cstring>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "StandinConnectionsParts.h"

namespace {
// Never more connections held than this, whatever the descriptor limit.
constexpr size_t kMostConnections = 16384;
// A connection counts as having moved this much beside what it moved after
// its first moment, so one that opened a moment ago ranks as moving at 4 KB/s
// (the floor a phone's link meets) until it has shown its pace; after a second
// or two, one that said nothing ranks below any that moves.
constexpr double kOpeningCredit = 1024;
// A connection that has moved nothing for this long is silent, however fast
// it came before: a body sent at once and then held gives way before a slow
// link that still moves. As long as a new connection has for its first byte.
constexpr std::chrono::milliseconds kSilentAfter{2000};
// How long a ranking of who gives way serves before it is made again.
constexpr std::chrono::milliseconds kRankingLife{250};

constexpr const char *kTooSlow = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr const char *kGaveWay =
    "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nRetry-After: 5\r\nContent-Length: 0\r\n\r\n";
}  // namespace

void StandinConnections::closeConnection(int fd) { ::close(fd); }

// A connection that never said a word is reset, not closed in turn: under a
// flood of them the host spends least on each and keeps no closing state.
void StandinConnections::resetConnection(int fd) {
  const linger now{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  ::close(fd);
}

size_t StandinConnections::connectionsForDescriptorLimit(size_t workers) {
  rlimit limit{};
  size_t descriptors = 1024;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0)
    descriptors = limit.rlim_cur == RLIM_INFINITY ? kMostConnections * 2 : size_t(limit.rlim_cur);
  // Workers hold a connection each; a quarter of the rest stays for the
  // messaging host, the stored files and the connections not yet taken in.
  const size_t open = descriptors > workers ? descriptors - workers : 0;
  return std::clamp<size_t>(open / 4 * 3, 16, kMostConnections);
}

void StandinConnections::drop(uint64_t id, const char *reply) {
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  Conn &c = it->second;
  // Closing the descriptor takes it out of the watch.
  clearDeadline(c);
  if (reply) (void)::send(c.fd, reply, std::strlen(reply), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (!reply && !c.heard && c.served == 0) resetConnection(c.fd);
  else closeConnection(c.fd);
  Share &share = *c.share;
  if (c.phase == Phase::Ready) --share.readyCount;
  forget(c);
  conns_.erase(it);
  settle(share);
}

void StandinConnections::enforce(Share &share) {
  // A share is erased only once settled (settleAll), so it outlives these.
  while (share.connections > limits_.connectionsPerBlock && giveWay(share, false)) {
  }
  while (share.bytes > limits_.bytesPerBlock && giveWay(share, true)) {
  }
  while (heldConnections_ > maxConnections_ && giveWayInAll(false)) {
  }
  while (heldBytes_ > limits_.bytes && giveWayInAll(true)) {
  }
}

// At a bound in all the block holding most gives way: at or above its share
// (the bound over the blocks holding), as no block holds more. A block that
// holds less, a member's on a slow link among them, is never cut while
// another holds more, however its connections move.
bool StandinConnections::giveWayInAll(bool holdingBytes) {
  const std::set<Holding> &order = holdingBytes ? byBytes_ : byConnections_;
  return !order.empty() && giveWay(*order.begin()->share, holdingBytes);
}

// One in the middle of a request is told so. For bytes, an address holding
// more than the others of its block gives way first, as one client holds many
// connections from one address as easily as from many: a slow member at his
// own address is not cut while a fast one beside him holds more.
bool StandinConnections::giveWay(Share &share, bool holdingBytes) {
  uint64_t id = 0;
  if (!holdingBytes) {
    id = leastMoving(share.byPace, share.conns, false);
  } else if (!share.byAddressBytes.empty()) {
    Address &most = share.addresses.at(share.byAddressBytes.begin()->address);
    id = leastMoving(most.bytesByPace, most.conns, true);
  }
  if (id == 0) return false;
  const Conn &c = conns_.at(id);
  const bool midRequest = c.phase != Phase::Reply && c.heard;
  drop(id, midRequest ? kGaveWay : nullptr);
  return true;
}

// The ranking serves while it is young and still names connections as they
// stood; a connection that moved since it was made is passed over (it is
// ranked again at the next making), and a new one is not in it (it is the
// youngest).
uint64_t StandinConnections::leastMoving(Ranking &ranking, const std::list<uint64_t> &conns, bool holdingBytes) {
  const SteadyClock::time_point now = SteadyClock::now();
  bool made = false;
  if (now - ranking.madeAt > kRankingLife) {
    rank(ranking, conns, holdingBytes, now);
    made = true;
  }
  for (;;) {
    while (ranking.next < ranking.order.size()) {
      const Ranked &r = ranking.order[ranking.next++];
      auto it = conns_.find(r.id);
      if (it == conns_.end()) continue;
      const Conn &c = it->second;
      if (c.moved == r.moved && c.since == r.since && c.phase == r.phase && (!holdingBytes || c.weight > 0))
        return r.id;
    }
    if (made) return 0;
    rank(ranking, conns, holdingBytes, now);
    made = true;
  }
}

void StandinConnections::rank(Ranking &ranking, const std::list<uint64_t> &conns, bool holdingBytes,
                              SteadyClock::time_point now) {
  // The silent first, the longest silent first; then the slowest.
  struct Key {
    bool silent;
    double order;  // when it last moved, or its pace
    Ranked ranked;
  };
  std::vector<Key> paced;
  auto add = [&](const Conn &c) {
    if (holdingBytes && c.weight == 0) return;
    const bool whole = c.phase == Phase::Ready;
    const SteadyClock::time_point until = whole ? c.wholeAt : now;
    const bool silent = until - c.lastMoved >= kSilentAfter;
    const double order =
        silent ? std::chrono::duration<double>(c.lastMoved.time_since_epoch()).count() : pace(c, now);
    paced.push_back({silent, order, Ranked{c.id, c.moved, c.since, c.phase}});
  };
  for (uint64_t id : conns) add(conns_.at(id));
  // Of equal ones, the one waiting longest.
  std::sort(paced.begin(), paced.end(), [](const Key &a, const Key &b) {
    if (a.silent != b.silent) return a.silent;
    if (a.order != b.order) return a.order < b.order;
    if (a.ranked.since != b.ranked.since) return a.ranked.since < b.ranked.since;
    return a.ranked.id < b.ranked.id;
  });
  ranking.order.clear();
  ranking.order.reserve(paced.size());
  for (const Key &k : paced) ranking.order.push_back(k.ranked);
  ranking.next = 0;
  ranking.madeAt = now;
}

// Bytes a second over the request's life after its first moment: what came
// in that moment is what the peer had queued, not its link's pace, so a body
// sent at once and then trickled ranks by its trickle, however young. A whole
// request waiting for a worker is not held against its peer for the wait.
double StandinConnections::pace(const Conn &c, SteadyClock::time_point now) const {
  using Seconds = std::chrono::duration<double>;
  if (c.phase == Phase::Ready)
    return (double(c.moved) + kOpeningCredit) / std::max(Seconds(c.wholeAt - c.since).count(), 0.001);
  const double seconds =
      std::max(Seconds(now - c.since - Conn::kFirstMoment).count(), Seconds(Conn::kFirstMoment).count());
  return (double(c.moved - c.opening) + kOpeningCredit) / seconds;
}

void StandinConnections::movedNow(Conn &c, size_t bytes, SteadyClock::time_point now) {
  c.moved += bytes;
  c.lastMoved = now;
  if (now - c.since < Conn::kFirstMoment) c.opening = c.moved;
}

// Closes what outlived its deadline; returns how long the watcher may sleep.
// A connection is judged by what its peer did, not by how late the watcher
// came: bytes already waiting on it (or room it made for a reply) count first.
int StandinConnections::expire() {
  const SteadyClock::time_point now = SteadyClock::now();
  std::set<uint64_t> tried;
  while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
    const uint64_t id = deadlines_.begin()->second;
    if (tried.insert(id).second) {
      if (conns_.at(id).phase == Phase::Reply) speak(id);
      else hear(id);
      continue;
    }
    const Conn &c = conns_.at(id);
    const bool midRequest = c.phase == Phase::Body || (c.phase == Phase::Head && c.heard);
    drop(c.id, midRequest ? kTooSlow : nullptr);
  }
  auto next = now + std::chrono::seconds(1);
  if (!deadlines_.empty()) next = std::min(next, deadlines_.begin()->first);
  if (acceptPausedUntil_ != SteadyClock::time_point()) next = std::min(next, acceptPausedUntil_);
  return int(std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
}

StandinConnections::SteadyClock::time_point StandinConnections::progressDeadline(const Conn &c) const {
  const size_t floor = std::max<size_t>(limits_.floorBytesPerSecond, 1);
  const auto earned = std::chrono::milliseconds(c.moved / floor * 1000 + c.moved % floor * 1000 / floor);
  return std::min(c.lastMoved + limits_.stall, c.since + limits_.grace + earned);
}

void StandinConnections::setDeadline(Conn &c, SteadyClock::time_point at) {
  clearDeadline(c);
  c.deadline = at;
  c.hasDeadline = true;
  deadlines_.emplace(at, c.id);
}

void StandinConnections::clearDeadline(Conn &c) {
  if (c.hasDeadline) deadlines_.erase({c.deadline, c.id});
  c.hasDeadline = false;
}

bool StandinConnections::setInterest(Conn &c, uint32_t events) {
  if (events == c.events) return true;
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = c.id;
  const int op = c.events == 0 ? EPOLL_CTL_ADD : events == 0 ? EPOLL_CTL_DEL : EPOLL_CTL_MOD;
  if (::epoll_ctl(epoll_, op, c.fd, op == EPOLL_CTL_DEL ? nullptr : &ev) != 0 && op != EPOLL_CTL_DEL) {
    drop(c.id, nullptr);
    return false;
  }
  c.events = events;
  return true;
}

void StandinConnections::setWeight(Conn &c, size_t bytes) {
  if (bytes == c.weight) return;
  Share &share = *c.share;
  Address &address = share.addresses.at(c.address);
  if (address.bytes) share.byAddressBytes.erase({address.bytes, address.seq, c.address});
  address.bytes = address.bytes - c.weight + bytes;
  if (address.bytes) share.byAddressBytes.insert({address.bytes, address.seq, c.address});
  account(share, 0, long(bytes) - long(c.weight));
  c.weight = bytes;
}

void StandinConnections::forget(Conn &c) {
  setWeight(c, 0);
  Share &share = *c.share;
  share.conns.erase(c.place);
  auto address = share.addresses.find(c.address);
  address->second.conns.erase(c.addressPlace);
  if (address->second.conns.empty()) share.addresses.erase(address);
  account(share, -1, 0);
}

void StandinConnections::account(Share &share, long connections, long bytes) {
  const auto reorder = [&share](std::set<Holding> &order, size_t &held, long change) {
    if (change == 0) return;
    if (held) order.erase({held, share.seq, &share});
    held = size_t(long(held) + change);
    if (held) order.insert({held, share.seq, &share});
  };
  reorder(byConnections_, share.connections, connections);
  heldConnections_ = size_t(long(heldConnections_) + connections);
  reorder(byBytes_, share.bytes, bytes);
  heldBytes_ = size_t(long(heldBytes_) + bytes);
}

void StandinConnections::settle(Share &share) {
  if (share.connections == 0 && share.busy == 0 && !share.queued) unsettled_.push_back(share.block);
}

void StandinConnections::settleAll() {
  for (const std::string &block : unsettled_) {
    auto it = shares_.find(block);
    if (it == shares_.end()) continue;
    const Share &share = it->second;
    if (share.connections == 0 && share.busy == 0 && !share.queued) shares_.erase(it);
  }
  unsettled_.clear();
}
