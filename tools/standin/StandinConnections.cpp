/*
 * One thread, the watcher, runs an epoll loop over the listening socket, an eventfd and the
 * connections, and owns the maps of connections and shares, so these need no lock. A new
 * connection is parked until its request is whole; dispatch() then takes it out of the maps and
 * passes its descriptor and bytes to a worker. There serveOn() runs the handler, leaves the
 * outcome in returned_, the inbox guarded by inboxMutex_, and wakes the watcher. The watcher parks
 * the connection again, to send the rest of the reply or to wait for the next request.
 */
#include "StandinConnections.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "StandinAddress.h"
#include "StandinConnectionsParts.h"
#include "StandinRequestStream.h"

namespace {
constexpr uint64_t kWakeId = 0;
constexpr uint64_t kListenId = 1;
// Connections taken in at one turn of the watcher, so that those it holds
// are heard between the turns of a flood.
constexpr int kAcceptsPerTurn = 64;
// A pause in taking connections in when the process has no descriptor left.
constexpr std::chrono::milliseconds kAcceptPause{50};

// Pieces of a reply read and sent at one turn of the watcher, at most, so
// that a fast peer of a large file does not keep the others waiting.
constexpr int kPiecesPerTurn = 16;

// The stream of the request this worker serves, for its route's provider.
thread_local StandinRequestStream *standinServingNow = nullptr;
}  // namespace

bool StandinConnections::sendLater(std::shared_ptr<const StandinReplySource> source, uint64_t offset,
                                   uint64_t length) {
  // Set only while serveOn() runs the handler on this same thread; a call from another thread
  // finds null and gets false.
  StandinRequestStream *stream = standinServingNow;
  return stream && stream->sendLater(std::move(source), offset, length);
}

StandinConnections::StandinConnections(const StandinLimits &limits, Serve serve, HeadCheck headCheck, int listenFd)
    : limits_(limits),
      maxConnections_(limits.connections ? limits.connections : connectionsForDescriptorLimit(limits.workers)),
      serve_(std::move(serve)),
      headCheck_(std::move(headCheck)),
      workers_(std::min(StandinWorkers::kMinThreads, limits.workers), limits.workers),
      listen_(listenFd) {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kWakeId;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
  ::fcntl(listen_, F_SETFL, ::fcntl(listen_, F_GETFL) | O_NONBLOCK);
  ev.data.u64 = kListenId;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listen_, &ev);
  // Started in the body, not the initialiser list: watcher_ is declared before conns_ and other
  // state that watch() uses.
  watcher_ = std::thread([this] { watch(); });
}

StandinConnections::~StandinConnections() {
  shutdown();
  ::close(wake_);
  ::close(epoll_);
}

void StandinConnections::shutdown() {
  {
    std::lock_guard<std::mutex> lock(inboxMutex_);
    if (shutDown_) return;
    shutDown_ = true;
    // Read under the same lock by takeInbox(), which ends the watcher, and by serveOn(), which
    // then closes its descriptor itself.
    stopping_ = true;
  }
  wakeWatcher();
  // The watcher goes first, as it is the one that enqueues work; after the join no request can
  // reach the workers being shut down.
  if (watcher_.joinable()) watcher_.join();
  // Requests being served end; what they hand back is closed.
  workers_.shutdown();
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listen_, nullptr);
  std::lock_guard<std::mutex> lock(inboxMutex_);
  // These came back before stopping_ was set and the watcher left without taking them, so their
  // descriptors are still open.
  for (const Returned &r : returned_)
    if (r.fd >= 0) ::close(r.fd);
  returned_.clear();
}

// Takes in what the listening socket holds, a turn's share at a time; the
// rest waits in the kernel's queue, holding no descriptor of the host's.
void StandinConnections::acceptSome() {
  for (int i = 0; i < kAcceptsPerTurn; ++i) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    const int fd = ::accept4(listen_, reinterpret_cast<sockaddr *>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Not a busy loop while another part of the process holds them all.
        acceptPausedUntil_ = SteadyClock::now() + kAcceptPause;
        // With no events asked for, the socket stays registered but its waiting connections no
        // longer end epoll_wait() at once; resumeAccepting() asks for EPOLLIN again.
        epoll_event ev{};
        ev.data.u64 = kListenId;
        ::epoll_ctl(epoll_, EPOLL_CTL_MOD, listen_, &ev);
      }
      return;
    }
    std::string block = StandinAddress::block(addr);
    std::string address = StandinAddress::text(addr);
    // Without a block there is no share to count the connection against, so it is refused.
    if (block.empty()) {
      resetConnection(fd);
      continue;
    }
    // The map's elements keep their place when it grows, so connections, runnable_ and handoffs
    // can hold plain pointers to a share until settleAll() erases it.
    auto [it, made] = shares_.try_emplace(block);
    if (made) {
      it->second.block = std::move(block);
      it->second.seq = ++lastShare_;
    }
    park(it->second, address, fd, {}, 0);
  }
}

void StandinConnections::resumeAccepting() {
  // A default time point means that no pause is on.
  if (acceptPausedUntil_ == SteadyClock::time_point() || SteadyClock::now() < acceptPausedUntil_) return;
  acceptPausedUntil_ = {};
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kListenId;
  ::epoll_ctl(epoll_, EPOLL_CTL_MOD, listen_, &ev);
}

void StandinConnections::wakeWatcher() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t w = ::write(wake_, &one, sizeof one);
}

StandinLoad StandinConnections::load() const {
  // Three separate reads, so the figures may come from different turns of the watcher.
  return {loadConnections_.load(), loadBytes_.load(), loadBusy_.load()};
}

void StandinConnections::watch() {
  epoll_event events[64];
  for (;;) {
    const int wait = expire();
    const int n = ::epoll_wait(epoll_, events, 64, wait);
    for (int i = 0; i < n; ++i) {
      const uint64_t id = events[i].data.u64;
      if (id == kWakeId) {
        uint64_t count;
        // Reading resets the eventfd's count to zero, so several wake-ups cost one turn; left
        // unread, it would end each later wait at once.
        [[maybe_unused]] const ssize_t r = ::read(wake_, &count, sizeof count);
        continue;
      }
      if (id == kListenId) {
        acceptSome();
        continue;
      }
      // An earlier event of this batch may have dropped the connection. Ids only count up, so a
      // stale event cannot hit a newer connection that got the same descriptor number.
      auto it = conns_.find(id);
      if (it == conns_.end()) continue;
      if (it->second.phase == Phase::Reply) speak(id);
      else hear(id);
    }
    // The inbox comes before dispatch() so that workers just freed are used in this turn, and
    // settleAll() comes last because shares must outlive the references used during it.
    if (!takeInbox()) break;
    resumeAccepting();
    dispatch();
    settleAll();
    loadConnections_ = heldConnections_;
    loadBytes_ = heldBytes_;
    loadBusy_ = busy_;
  }
  for (auto &[id, c] : conns_) ::close(c.fd);
  conns_.clear();
  runnable_.clear();
  byConnections_.clear();
  byBytes_.clear();
  shares_.clear();
}

bool StandinConnections::takeInbox() {
  std::vector<Returned> returned;
  {
    std::lock_guard<std::mutex> lock(inboxMutex_);
    if (stopping_) return false;
    // Swapped out so that the lock is not held while connections are parked, and workers can hand
    // back meanwhile.
    returned.swap(returned_);
  }
  for (Returned &r : returned) parkReturned(std::move(r));
  return true;
}

uint64_t StandinConnections::hold(Share &share, const std::string &address, int fd, std::string in,
                                  size_t served) {
  const uint64_t id = ++lastId_;
  Conn &c = conns_[id];
  c.id = id;
  c.fd = fd;
  c.share = &share;
  c.address = address;
  c.in = std::move(in);
  c.served = served;
  c.since = c.lastMoved = SteadyClock::now();
  // List iterators stay good while other entries come and go, so forget() can erase this one
  // without a search.
  c.place = share.conns.insert(share.conns.end(), id);
  auto [at, made] = share.addresses.try_emplace(address);
  if (made) at->second.seq = ++share.lastAddress;
  c.addressPlace = at->second.conns.insert(at->second.conns.end(), id);
  account(share, 1, 0);
  return id;
}

void StandinConnections::park(Share &share, const std::string &address, int fd, std::string in, size_t served) {
  const uint64_t id = hold(share, address, fd, std::move(in), served);
  startWaiting(conns_.at(id));
}

void StandinConnections::parkReturned(Returned returned) {
  Share &share = *returned.share;
  // The worker is free again even when the descriptor was closed, so this comes before the test of
  // fd.
  --share.busy;
  --busy_;
  // dispatch() leaves out a block at its worker bound. With a bound of 2 and three ready requests,
  // two are handed out and the block is not queued again; the third gets its turn here.
  if (share.readyCount > 0 && !share.queued) {
    runnable_.push_back(&share);
    share.queued = true;
  }
  // Only notes the share for the end of the turn, where it is checked again, so it can still take
  // the connection below.
  settle(share);
  if (returned.fd < 0) return;
  // serveOn() closes a connection that has nothing to send and is not kept, so one that arrives
  // here is to be kept.
  if (returned.reply.empty() && returned.later.empty())
    return park(share, returned.address, returned.fd, std::move(returned.rest), returned.served);
  const uint64_t id = hold(share, returned.address, returned.fd, std::move(returned.rest), returned.served);
  Conn &c = conns_.at(id);
  c.phase = Phase::Reply;
  c.out = std::move(returned.reply);
  c.later.assign(std::make_move_iterator(returned.later.begin()), std::make_move_iterator(returned.later.end()));
  for (const StandinReplyPart &part : c.later) c.laterBytes += part.bytes.size();
  c.closeAfterReply = !returned.keep;
  setDeadline(c, progressDeadline(c));
  // On false the connection was dropped and c is gone. enforce() comes last for the same reason:
  // it may drop this very connection.
  if (!setInterest(c, EPOLLOUT)) return;
  setWeight(c, c.in.size() + c.out.size() + c.laterBytes);
  enforce(share);
}

// The connection waits for its next request, whose first bytes may be held.
void StandinConnections::startWaiting(Conn &c) {
  c.phase = Phase::Head;
  c.since = c.lastMoved = SteadyClock::now();
  // Bytes read along with the previous request count as the opening, so they do not raise the pace
  // by which connections are ranked.
  c.moved = c.opening = c.in.size();
  c.heard = !c.in.empty();
  c.scanned = c.headEnd = c.end = c.chunkAt = 0;
  c.chunked = c.headOnly = false;
  c.chunk = Conn::Chunk::Size;
  c.chunkLeft = c.bodyBytes = 0;
  setDeadline(c, c.since + (c.heard ? limits_.head : limits_.keepAlive));
  const uint64_t id = c.id;
  if (!setInterest(c, EPOLLIN)) return;
  setWeight(c, c.in.size());
  enforce(*c.share);
  // enforce() may have dropped this connection, hence the lookup. Bytes already held raise no
  // further event, so a whole request among them must be noticed now.
  if (conns_.count(id)) advance(conns_.at(id));
}

// Sends what the peer takes now; a reply read from a source is read a piece
// at a time, the next once the peer has taken the last, so that a peer that
// stops reading holds a piece of it.
void StandinConnections::speak(uint64_t id) {
  Conn &c = conns_.at(id);
  size_t taken = 0;
  // Counts the pieces loaded in this turn: the test below lets 16 through and stops at the next,
  // beside whatever was in out at the start.
  for (int pieces = 0;;) {
    while (c.outAt < c.out.size()) {
      const ssize_t n = ::send(c.fd, c.out.data() + c.outAt, c.out.size() - c.outAt, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n <= 0) return drop(id, nullptr);
      c.outAt += size_t(n);
      taken += size_t(n);
    }
    // The socket still writable after the turn's pieces: the next turn goes on.
    if (c.outAt < c.out.size() || c.later.empty() || pieces++ == kPiecesPerTurn) break;
    if (!nextPiece(c)) return drop(id, nullptr);
  }
  if (c.outAt < c.out.size() || !c.later.empty()) {
    // The deadline moves only when the peer took something. When expire() calls this for an
    // overdue reply and nothing moves, the deadline stays past and expire() drops the connection.
    if (taken > 0) {
      movedNow(c, taken, SteadyClock::now());
      setDeadline(c, progressDeadline(c));
    }
    setWeight(c, c.in.size() + c.out.size() - c.outAt + c.laterBytes);
    return;
  }
  if (c.closeAfterReply) return drop(id, nullptr);
  // The swap gives the buffer's memory back, where clear() may keep it.
  std::string().swap(c.out);
  c.outAt = 0;
  startWaiting(c);
}

bool StandinConnections::nextPiece(Conn &c) {
  StandinReplyPart &part = c.later.front();
  c.outAt = 0;
  // A part without a source carries its bytes in memory and becomes the output whole; they move
  // from laterBytes to out, so the weight counts them once.
  if (!part.source) {
    c.laterBytes -= part.bytes.size();
    c.out = std::move(part.bytes);
    c.later.pop_front();
    return true;
  }
  c.out.clear();
  const size_t n = size_t(std::min<uint64_t>(part.length, StandinReplySource::kPieceBytes));
  // A short read ends the connection, as everything after it would reach the peer at the wrong
  // place in the reply.
  if (!part.source->read(part.offset, n, c.out) || c.out.size() != n) return false;
  part.offset += n;
  part.length -= n;
  // An unfinished part stays at the front with its offset moved on: one of two and a half
  // kPieceBytes takes three calls.
  if (part.length == 0) c.later.pop_front();
  return true;
}

void StandinConnections::dispatch() {
  while (busy_ < limits_.workers && !runnable_.empty()) {
    Share &share = *runnable_.front();
    runnable_.pop_front();
    share.queued = false;
    Conn *c = nullptr;
    while (!c && !share.ready.empty()) {
      auto it = conns_.find(share.ready.front());
      share.ready.pop_front();
      // drop() lowers readyCount but leaves the id in the list, so ids of connections that have
      // gone are passed over here.
      if (it != conns_.end() && it->second.phase == Phase::Ready) c = &it->second;
    }
    if (!c) {
      settle(share);
      continue;
    }
    --share.readyCount;
    auto handoff = std::make_shared<Handoff>();
    handoff->share = &share;
    handoff->address = c->address;
    handoff->fd = c->fd;
    handoff->served = c->served;
    handoff->headOnly = c->headOnly;
    // Bytes past the request's end begin the next one and must be copied before the resize cuts
    // them off.
    if (!c->headOnly && c->in.size() > c->end) handoff->rest = c->in.substr(c->end);
    c->in.resize(c->end);
    handoff->request = std::move(c->in);
    // Takes the connection off the books without closing the descriptor, which now belongs to the
    // handoff.
    forget(*c);
    const uint64_t id = c->id;
    conns_.erase(id);
    // A busy share is not erased by settleAll(), which keeps the handoff's pointer good until
    // parkReturned() counts the worker back.
    ++share.busy;
    ++busy_;
    workers_.enqueue([this, handoff] { serveOn(*handoff); });
    if (share.readyCount > 0 && share.busy < limits_.workersPerBlock) {
      // Queued at the back, so a block with many ready requests takes turns with the others.
      runnable_.push_back(&share);
      share.queued = true;
    }
  }
}

// Runs on a worker's thread: it carries the share's pointer along without reading the share, and
// meets the watcher only at the inbox.
void StandinConnections::serveOn(Handoff &handoff) {
  Returned back;
  back.share = handoff.share;
  back.address = handoff.address;
  back.fd = handoff.fd;
  handoff.fd = -1;
  back.served = handoff.served + 1;
  StandinRequestStream stream(back.fd, handoff.request);
  // The count includes this request: with a limit of 100, a connection that has had 99 served gets
  // its last one now.
  const bool last = handoff.headOnly || back.served >= limits_.requestsPerConnection;
  bool closed = false;
  standinServingNow = &stream;
  const bool ok = serve_(stream, last, closed);
  standinServingNow = nullptr;
  back.rest = std::move(handoff.rest);
  back.reply = stream.finish();
  back.later = stream.takeLater();
  back.keep = ok && !closed && !last && !stream.failed();
  if (stream.failed() || (back.reply.empty() && back.later.empty() && !back.keep)) {
    closeConnection(back.fd);
    // Still handed back without a descriptor, as the watcher must learn that the worker is free.
    back.fd = -1;
  }
  bool wake;
  {
    std::lock_guard<std::mutex> lock(inboxMutex_);
    if (stopping_ && back.fd >= 0) {
      ::close(back.fd);
      back.fd = -1;
    }
    // Read under the lock that takeInbox() swaps under, so an entry added just after a swap finds
    // the inbox empty and wakes the watcher.
    wake = returned_.empty();
    returned_.push_back(std::move(back));
  }
  // A watcher with something in its inbox was woken already.
  if (wake) wakeWatcher();
}
