// What the watcher holds: deadlines, the bounds on connections and bytes, and
// who gives way when one is passed.
#include "StandinConnections.h"

#include <algorithm>
#include <cstring>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "StandinConnectionsParts.h"

namespace {
// Never more connections held than this, whatever the descriptor limit.
constexpr size_t kMostConnections = 16384;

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
  share.conns.erase(c.place);
  account(share, -1, -long(c.weight));
  conns_.erase(it);
  settle(share);
}

// The oldest connection of the address gives way; one in the middle of a
// request is told so.
void StandinConnections::evictOldest(Share &share) {
  const Conn &c = conns_.at(share.conns.front());
  const bool midRequest = c.phase != Phase::Reply && c.heard;
  drop(c.id, midRequest ? kGaveWay : nullptr);
}

void StandinConnections::enforce(Share &share) {
  // The share is erased only once settled (settleAll), so it outlives these.
  while (share.connections > limits_.connectionsPerAddress) evictOldest(share);
  while (share.bytes > limits_.bytesPerAddress) evictOldest(share);
  while (heldConnections_ > maxConnections_) evictOldest(*byConnections_.rbegin()->second);
  while (heldBytes_ > limits_.bytes) evictOldest(*byBytes_.rbegin()->second);
}

// Closes what outlived its deadline; returns how long the watcher may sleep.
int StandinConnections::expire() {
  const SteadyClock::time_point now = SteadyClock::now();
  while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
    const Conn &c = conns_.at(deadlines_.begin()->second);
    const bool midRequest = c.phase == Phase::Body || (c.phase == Phase::Head && c.heard);
    drop(c.id, midRequest ? kTooSlow : nullptr);
  }
  auto next = now + std::chrono::seconds(1);
  if (!deadlines_.empty()) next = std::min(next, deadlines_.begin()->first);
  if (acceptPausedUntil_ != SteadyClock::time_point()) next = std::min(next, acceptPausedUntil_);
  return int(std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
}

std::chrono::milliseconds StandinConnections::allowance(size_t bytes) const {
  const size_t rate = std::max<size_t>(limits_.minBytesPerSecond, 1);
  return limits_.whole + std::chrono::milliseconds(bytes / rate * 1000 + bytes % rate * 1000 / rate);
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
  account(*c.share, 0, long(bytes) - long(c.weight));
  c.weight = bytes;
}

void StandinConnections::account(Share &share, long connections, long bytes) {
  if (connections) {
    if (share.connections) byConnections_.erase({share.connections, &share});
    share.connections = size_t(long(share.connections) + connections);
    heldConnections_ = size_t(long(heldConnections_) + connections);
    if (share.connections) byConnections_.emplace(share.connections, &share);
  }
  if (bytes) {
    if (share.bytes) byBytes_.erase({share.bytes, &share});
    share.bytes = size_t(long(share.bytes) + bytes);
    heldBytes_ = size_t(long(heldBytes_) + bytes);
    if (share.bytes) byBytes_.emplace(share.bytes, &share);
  }
}

void StandinConnections::settle(Share &share) {
  if (share.connections == 0 && share.busy == 0 && !share.queued) unsettled_.push_back(share.address);
}

void StandinConnections::settleAll() {
  for (const std::string &address : unsettled_) {
    auto it = shares_.find(address);
    if (it == shares_.end()) continue;
    const Share &share = it->second;
    if (share.connections == 0 && share.busy == 0 && !share.queued) shares_.erase(it);
  }
  unsettled_.clear();
}
