#include "StandinConnections.h"
#include "StandinHttpHead.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {
using SteadyClock = std::chrono::steady_clock;

constexpr uint64_t kWakeId = 0;
constexpr uint64_t kListenId = 1;
// A chunk-size line longer than this is no chunk size.
constexpr size_t kMaxChunkLine = 1024;
// A reply's pieces gathered before the first send, so that a head and a small
// body leave in one piece (no wait for the peer's delayed acknowledgement).
constexpr size_t kGatheredReplyBytes = 64 * 1024;
// Never more connections held than this, whatever the descriptor limit.
constexpr size_t kMostConnections = 16384;
// Connections taken in at one turn of the watcher, so that those it holds
// are heard between the turns of a flood.
constexpr int kAcceptsPerTurn = 64;
// A pause in taking connections in when the process has no descriptor left.
constexpr std::chrono::milliseconds kAcceptPause{50};

constexpr const char *kTooSlow = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr const char *kTooLong =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr const char *kTooLarge = "HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr const char *kMalformed = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr const char *kGaveWay =
    "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nRetry-After: 5\r\nContent-Length: 0\r\n\r\n";
constexpr const char *kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

std::string addressText(const sockaddr_storage &addr, int *port = nullptr) {
  char host[INET6_ADDRSTRLEN];
  const void *ip = nullptr;
  in_port_t at = 0;
  if (addr.ss_family == AF_INET) {
    const auto *v4 = reinterpret_cast<const sockaddr_in *>(&addr);
    ip = &v4->sin_addr;
    at = v4->sin_port;
  } else if (addr.ss_family == AF_INET6) {
    const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&addr);
    ip = &v6->sin6_addr;
    at = v6->sin6_port;
  }
  if (!ip || !::inet_ntop(addr.ss_family, ip, host, sizeof host)) return {};
  if (port) *port = ntohs(at);
  return host;
}

std::string addressOf(int fd, bool peer, int *port = nullptr) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  const int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr *>(&addr), &len)
                      : ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
  return rc == 0 ? addressText(addr, port) : std::string();
}

void closeConnection(int fd) { ::close(fd); }

// A connection that never said a word is reset, not closed in turn: under a
// flood of them the host spends least on each and keeps no closing state.
void resetConnection(int fd) {
  const linger now{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  ::close(fd);
}

// Where the library stops reading a head: at a line that is "\r\n" alone.
// 0 while the head is not whole; bytes before `from` were looked at already.
size_t headEndOf(const std::string &bytes, size_t from) {
  if (bytes.size() >= 2 && bytes[0] == '\r' && bytes[1] == '\n') return 2;
  const size_t at = bytes.find("\n\r\n", from > 2 ? from - 2 : 0);
  return at == std::string::npos ? 0 : at + 3;
}

// How the head frames its body, read as the library reads it (a header line
// must end in CRLF; a value is URL-decoded; "Transfer-Encoding: chunked"
// comes before "Content-Length"), so the request a worker gets is the one the
// library reads.
struct StandinHeadFacts {
  enum class Body { None, Length, Chunked, Unknown } body = Body::None;
  uint64_t length = 0;
  bool expectContinue = false;
  std::vector<std::pair<size_t, size_t>> expectLines;  // [begin, end) of each "Expect" line
  std::string method;
  std::string path;  // as the library routes it: decoded, without the query
  httplib::Headers headers;
};

StandinHeadFacts readHeadFacts(const std::string &in, size_t headEnd) {
  StandinHeadFacts facts;
  httplib::Headers &headers = facts.headers;
  size_t at = in.find('\n');
  if (at == std::string::npos || at + 1 >= headEnd) return facts;
  standinhttphead::readRequestLine(in.substr(0, at), &facts.method, &facts.path);
  ++at;
  while (at < headEnd) {
    const size_t nl = in.find('\n', at);
    if (nl == std::string::npos || nl >= headEnd) break;
    const size_t next = nl + 1;
    if (next - at == 2 && in[at] == '\r') break;  // the blank line
    if (nl == at || in[nl - 1] != '\r') {
      at = next;  // the library skips a line without CR
      continue;
    }
    size_t end = nl - 1;
    while (end > at && (in[end - 1] == ' ' || in[end - 1] == '\t')) --end;
    const size_t colon = in.find(':', at);
    if (colon != std::string::npos && colon < end) {
      size_t value = colon + 1;
      while (value < end && (in[value] == ' ' || in[value] == '\t')) ++value;
      std::string key = in.substr(at, colon - at);
      if (strcasecmp(key.c_str(), "Expect") == 0) facts.expectLines.emplace_back(at, next);
      if (value < end) headers.emplace(std::move(key), httplib::detail::decode_url(in.substr(value, end - value), false));
    }
    at = next;
  }
  const char *transfer = httplib::detail::get_header_value(headers, "Transfer-Encoding", 0, "");
  if (strcasecmp(transfer, "chunked") == 0) {
    facts.body = StandinHeadFacts::Body::Chunked;
  } else if (headers.count("Content-Length")) {
    facts.body = StandinHeadFacts::Body::Length;
    facts.length = httplib::detail::get_header_value<uint64_t>(headers, "Content-Length", 0, 0);
  } else if (headers.count("Transfer-Encoding")) {
    facts.body = StandinHeadFacts::Body::Unknown;  // the library would read until the peer closes
  }
  facts.expectContinue = std::string(httplib::detail::get_header_value(headers, "Expect", 0, "")) == "100-continue";
  return facts;
}

// One whole request as the library reads it, from memory; the reply is sent
// as far as the socket takes it at once, and what it does not take is kept
// for the watcher. A worker never waits on the peer.
class StandinRequestStream : public httplib::Stream {
 public:
  StandinRequestStream(int fd, const std::string &request) : fd_(fd), request_(request) {}

  bool is_readable() const override { return at_ < request_.size(); }
  bool is_writable() const override { return !failed_; }

  ssize_t read(char *ptr, size_t size) override {
    const size_t n = std::min(size, request_.size() - at_);
    std::memcpy(ptr, request_.data() + at_, n);
    at_ += n;
    return ssize_t(n);
  }

  ssize_t write(const char *ptr, size_t size) override {
    if (failed_) return -1;
    if (full_ || pending_.size() + size <= kGatheredReplyBytes) {
      pending_.append(ptr, size);
    } else {
      send(ptr, size);
      if (failed_) return -1;
    }
    return ssize_t(size);
  }

  void get_remote_ip_and_port(std::string &ip, int &port) const override { ip = addressOf(fd_, true, &port); }
  void get_local_ip_and_port(std::string &ip, int &port) const override { ip = addressOf(fd_, false, &port); }
  socket_t socket() const override { return fd_; }

  // Sends what is gathered as far as the socket takes it now; the rest.
  std::string finish() {
    if (!full_ && !failed_ && !pending_.empty()) send(nullptr, 0);
    return std::move(pending_);
  }
  bool failed() const { return failed_; }

 private:
  // The gathered bytes and then these, without waiting.
  void send(const char *ptr, size_t size) {
    iovec parts[2] = {{pending_.data(), pending_.size()}, {const_cast<char *>(ptr), size}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = size ? 2 : 1;
    ssize_t n;
    do n = ::sendmsg(fd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      failed_ = true;
      return;
    }
    size_t sent = n < 0 ? 0 : size_t(n);
    const size_t fromPending = std::min(sent, pending_.size());
    pending_.erase(0, fromPending);
    sent -= fromPending;
    pending_.append(ptr + sent, size - sent);
    full_ = !pending_.empty();
  }

  const int fd_;
  const std::string &request_;
  size_t at_ = 0;
  std::string pending_;
  bool full_ = false;  // the socket took less than offered: the rest waits for the watcher
  bool failed_ = false;
};
}  // namespace

struct StandinConnections::Share {
  std::string address;
  size_t connections = 0;
  size_t bytes = 0;
  size_t busy = 0;             // its requests on workers
  std::list<uint64_t> conns;   // its connections held, oldest first
  std::deque<uint64_t> ready;  // its whole requests waiting for a worker, in order (some gone)
  size_t readyCount = 0;
  bool queued = false;  // in runnable_
};

struct StandinConnections::Conn {
  uint64_t id = 0;
  int fd = -1;
  Share *share = nullptr;
  Phase phase = Phase::Head;
  std::string in;  // the request as read, and any bytes past it
  size_t scanned = 0;
  size_t headEnd = 0;
  size_t end = 0;  // the request's end in `in`, once known
  bool chunked = false;
  enum class Chunk { Size, Data, DataEnd, Last } chunk = Chunk::Size;
  size_t chunkAt = 0;  // the next byte of the chunked framing not yet read
  uint64_t chunkLeft = 0;
  uint64_t bodyBytes = 0;
  bool headOnly = false;  // a body declared above the cap: the head goes on alone
  std::string out;        // a reply not yet taken
  size_t outAt = 0;
  bool closeAfterReply = false;
  size_t served = 0;
  bool heard = false;
  uint32_t events = 0;
  SteadyClock::time_point since;
  SteadyClock::time_point deadline;
  bool hasDeadline = false;
  size_t weight = 0;
  std::list<uint64_t>::iterator place;
};

// A whole request on its way to a worker; closed if no worker ever takes it.
struct StandinConnections::Handoff {
  ~Handoff() {
    if (fd >= 0) ::close(fd);
  }
  Share *share = nullptr;
  int fd = -1;
  std::string request;
  std::string rest;
  size_t served = 0;
  bool headOnly = false;
};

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
    stopping_ = true;
  }
  wakeWatcher();
  if (watcher_.joinable()) watcher_.join();
  // Requests being served end; what they hand back is closed.
  workers_.shutdown();
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listen_, nullptr);
  std::lock_guard<std::mutex> lock(inboxMutex_);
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
        epoll_event ev{};
        ev.data.u64 = kListenId;
        ::epoll_ctl(epoll_, EPOLL_CTL_MOD, listen_, &ev);
      }
      return;
    }
    std::string address = addressText(addr);
    if (address.empty()) {
      resetConnection(fd);
      continue;
    }
    auto [it, made] = shares_.try_emplace(address);
    if (made) it->second.address = std::move(address);
    park(it->second, fd, {}, 0);
  }
}

void StandinConnections::resumeAccepting() {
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
        [[maybe_unused]] const ssize_t r = ::read(wake_, &count, sizeof count);
        continue;
      }
      if (id == kListenId) {
        acceptSome();
        continue;
      }
      auto it = conns_.find(id);
      if (it == conns_.end()) continue;
      if (it->second.phase == Phase::Reply) speak(id);
      else hear(id);
    }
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
  shares_.clear();
}

bool StandinConnections::takeInbox() {
  std::vector<Returned> returned;
  {
    std::lock_guard<std::mutex> lock(inboxMutex_);
    if (stopping_) return false;
    returned.swap(returned_);
  }
  for (Returned &r : returned) parkReturned(std::move(r));
  return true;
}

uint64_t StandinConnections::hold(Share &share, int fd, std::string in, size_t served) {
  const uint64_t id = ++lastId_;
  Conn &c = conns_[id];
  c.id = id;
  c.fd = fd;
  c.share = &share;
  c.in = std::move(in);
  c.served = served;
  c.place = share.conns.insert(share.conns.end(), id);
  account(share, 1, 0);
  return id;
}

void StandinConnections::park(Share &share, int fd, std::string in, size_t served) {
  const uint64_t id = hold(share, fd, std::move(in), served);
  startWaiting(conns_.at(id));
}

void StandinConnections::parkReturned(Returned returned) {
  Share &share = *returned.share;
  --share.busy;
  --busy_;
  if (share.readyCount > 0 && !share.queued) {
    runnable_.push_back(&share);
    share.queued = true;
  }
  settle(share);
  if (returned.fd < 0) return;
  if (returned.reply.empty()) return park(share, returned.fd, std::move(returned.rest), returned.served);
  const uint64_t id = hold(share, returned.fd, std::move(returned.rest), returned.served);
  Conn &c = conns_.at(id);
  c.phase = Phase::Reply;
  c.out = std::move(returned.reply);
  c.closeAfterReply = !returned.keep;
  setDeadline(c, SteadyClock::now() + allowance(c.out.size()));
  if (!setInterest(c, EPOLLOUT)) return;
  setWeight(c, c.in.size() + c.out.size());
  enforce(share);
}

// The connection waits for its next request, whose first bytes may be held.
void StandinConnections::startWaiting(Conn &c) {
  c.phase = Phase::Head;
  c.since = SteadyClock::now();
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
  if (conns_.count(id)) advance(conns_.at(id));
}

void StandinConnections::hear(uint64_t id) {
  Conn &c = conns_.at(id);
  if (c.phase != Phase::Head && c.phase != Phase::Body) return;
  size_t want = sizeof readBuffer_;
  if (c.phase == Phase::Head) want = std::min(want, kMaxHeadBytes + 1 - std::min(c.in.size(), kMaxHeadBytes));
  else if (!c.chunked) want = std::min<size_t>(want, c.end - c.in.size());
  ssize_t n;
  do n = ::recv(c.fd, readBuffer_, want, MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return drop(id, nullptr);
  if (n < 0) return;
  c.in.append(readBuffer_, size_t(n));
  if (!c.heard) {
    c.heard = true;
    setDeadline(c, c.since + limits_.head);
  }
  setWeight(c, c.in.size());
  enforce(*c.share);
  if (conns_.count(id)) advance(conns_.at(id));
}

void StandinConnections::advance(Conn &c) {
  if (c.phase == Phase::Head) {
    const size_t end = headEndOf(c.in, c.scanned);
    c.scanned = c.in.size();
    if (end == 0 || end > kMaxHeadBytes) {
      if (end > kMaxHeadBytes || c.in.size() > kMaxHeadBytes) drop(c.id, kTooLong);
      return;
    }
    if (!headIsIn(c, end)) return;
  }
  if (c.phase == Phase::Body) bodyAdvance(c);
}

bool StandinConnections::headIsIn(Conn &c, size_t headEnd) {
  StandinHeadFacts facts = readHeadFacts(c.in, headEnd);
  c.phase = Phase::Body;
  c.headEnd = headEnd;
  uint64_t declared = 0;
  // A route that answers such a request from its head alone does so now,
  // before a byte of the body is waited for; the connection then closes.
  if (facts.body != StandinHeadFacts::Body::None && headCheck_) {
    if (std::optional<std::string> answer = headCheck_(facts.method, facts.path, facts.headers)) {
      c.in.clear();
      return answerAndClose(c, std::move(*answer));
    }
  }
  switch (facts.body) {
    case StandinHeadFacts::Body::Unknown:
      drop(c.id, kMalformed);
      return false;
    case StandinHeadFacts::Body::None:
      c.end = headEnd;
      break;
    case StandinHeadFacts::Body::Length:
      if (facts.length > limits_.maxBodyBytes) {
        // The route answers from the declared length (its own refusal) and
        // the connection closes: its body is never read.
        c.headOnly = true;
        c.end = headEnd;
      } else {
        declared = facts.length;
        c.end = headEnd + size_t(facts.length);
      }
      break;
    case StandinHeadFacts::Body::Chunked:
      c.chunked = true;
      c.chunkAt = headEnd;
      break;
  }
  // A client that waits to be asked for its body is asked here; the library
  // does not ask again, as it never sees the line.
  if (facts.expectContinue && !c.headOnly && (c.chunked || c.in.size() < c.end)) {
    (void)::send(c.fd, kContinue, std::strlen(kContinue), MSG_NOSIGNAL | MSG_DONTWAIT);
    size_t removed = 0;
    for (auto it = facts.expectLines.rbegin(); it != facts.expectLines.rend(); ++it) {
      c.in.erase(it->first, it->second - it->first);
      removed += it->second - it->first;
    }
    c.headEnd -= removed;
    if (c.end) c.end -= removed;
    if (c.chunked) c.chunkAt -= removed;
    setWeight(c, c.in.size());
  }
  setDeadline(c, c.since + allowance(c.headEnd + declared));
  return true;
}

bool StandinConnections::answerAndClose(Conn &c, std::string answer) {
  c.phase = Phase::Reply;
  c.out = std::move(answer);
  c.outAt = 0;
  c.closeAfterReply = true;
  setDeadline(c, SteadyClock::now() + allowance(c.out.size()));
  if (!setInterest(c, EPOLLOUT)) return false;
  setWeight(c, c.out.size());
  return false;
}

void StandinConnections::bodyAdvance(Conn &c) {
  if (!c.chunked) {
    if (c.in.size() >= c.end) requestIsWhole(c);
    return;
  }
  for (;;) {
    switch (c.chunk) {
      case Conn::Chunk::Size: {
        const size_t nl = c.in.find('\n', c.chunkAt);
        if (nl == std::string::npos || nl - c.chunkAt > kMaxChunkLine) {
          if (c.in.size() - c.chunkAt > kMaxChunkLine) drop(c.id, kMalformed);
          return;
        }
        const std::string line = c.in.substr(c.chunkAt, nl + 1 - c.chunkAt);
        char *parsed = nullptr;
        const unsigned long length = std::strtoul(line.c_str(), &parsed, 16);
        if (parsed == line.c_str() || length == ULONG_MAX) return drop(c.id, kMalformed);
        c.chunkAt = nl + 1;
        if (length == 0) {
          c.chunk = Conn::Chunk::Last;
          break;
        }
        if (length > limits_.maxBodyBytes - c.bodyBytes) return drop(c.id, kTooLarge);
        c.bodyBytes += length;
        c.chunkLeft = length;
        c.chunk = Conn::Chunk::Data;
        setDeadline(c, c.since + allowance(c.chunkAt + length));
        break;
      }
      case Conn::Chunk::Data: {
        const size_t take = size_t(std::min<uint64_t>(c.in.size() - c.chunkAt, c.chunkLeft));
        c.chunkAt += take;
        c.chunkLeft -= take;
        if (c.chunkLeft > 0) return;
        c.chunk = Conn::Chunk::DataEnd;
        break;
      }
      case Conn::Chunk::DataEnd:
      case Conn::Chunk::Last: {
        if (c.in.size() - c.chunkAt < 2) return;
        if (c.in.compare(c.chunkAt, 2, "\r\n") != 0) return drop(c.id, kMalformed);
        c.chunkAt += 2;
        if (c.chunk == Conn::Chunk::Last) {
          c.end = c.chunkAt;
          return requestIsWhole(c);
        }
        c.chunk = Conn::Chunk::Size;
        break;
      }
    }
  }
}

void StandinConnections::requestIsWhole(Conn &c) {
  c.phase = Phase::Ready;
  clearDeadline(c);
  setInterest(c, 0);
  Share &share = *c.share;
  share.ready.push_back(c.id);
  ++share.readyCount;
  if (!share.queued && share.busy < limits_.workersPerAddress) {
    runnable_.push_back(&share);
    share.queued = true;
  }
}

void StandinConnections::speak(uint64_t id) {
  Conn &c = conns_.at(id);
  while (c.outAt < c.out.size()) {
    const ssize_t n = ::send(c.fd, c.out.data() + c.outAt, c.out.size() - c.outAt, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) return drop(id, nullptr);
    c.outAt += size_t(n);
  }
  if (c.outAt < c.out.size()) {
    setWeight(c, c.in.size() + c.out.size() - c.outAt);
    return;
  }
  if (c.closeAfterReply) return drop(id, nullptr);
  std::string().swap(c.out);
  c.outAt = 0;
  startWaiting(c);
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

void StandinConnections::dispatch() {
  while (busy_ < limits_.workers && !runnable_.empty()) {
    Share &share = *runnable_.front();
    runnable_.pop_front();
    share.queued = false;
    Conn *c = nullptr;
    while (!c && !share.ready.empty()) {
      auto it = conns_.find(share.ready.front());
      share.ready.pop_front();
      if (it != conns_.end() && it->second.phase == Phase::Ready) c = &it->second;
    }
    if (!c) {
      settle(share);
      continue;
    }
    --share.readyCount;
    auto handoff = std::make_shared<Handoff>();
    handoff->share = &share;
    handoff->fd = c->fd;
    handoff->served = c->served;
    handoff->headOnly = c->headOnly;
    if (!c->headOnly && c->in.size() > c->end) handoff->rest = c->in.substr(c->end);
    c->in.resize(c->end);
    handoff->request = std::move(c->in);
    share.conns.erase(c->place);
    account(share, -1, -long(c->weight));
    const uint64_t id = c->id;
    conns_.erase(id);
    ++share.busy;
    ++busy_;
    workers_.enqueue([this, handoff] { serveOn(*handoff); });
    if (share.readyCount > 0 && share.busy < limits_.workersPerAddress) {
      runnable_.push_back(&share);
      share.queued = true;
    }
  }
}

void StandinConnections::serveOn(Handoff &handoff) {
  Returned back;
  back.share = handoff.share;
  back.fd = handoff.fd;
  handoff.fd = -1;
  back.served = handoff.served + 1;
  StandinRequestStream stream(back.fd, handoff.request);
  const bool last = handoff.headOnly || back.served >= limits_.requestsPerConnection;
  bool closed = false;
  const bool ok = serve_(stream, last, closed);
  back.reply = stream.finish();
  back.keep = ok && !closed && !last && !stream.failed();
  back.rest = std::move(handoff.rest);
  if (stream.failed() || (back.reply.empty() && !back.keep)) {
    closeConnection(back.fd);
    back.fd = -1;
  }
  bool wake;
  {
    std::lock_guard<std::mutex> lock(inboxMutex_);
    if (stopping_ && back.fd >= 0) {
      ::close(back.fd);
      back.fd = -1;
    }
    wake = returned_.empty();
    returned_.push_back(std::move(back));
  }
  // A watcher with something in its inbox was woken already.
  if (wake) wakeWatcher();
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
