#include "StandinConnections.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
using SteadyClock = std::chrono::steady_clock;

constexpr size_t kChunk = 4096;
constexpr uint64_t kWakeId = 0;
constexpr const char *kTooSlow = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr const char *kTooLong =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

std::string addressOf(int fd, bool peer, int *port = nullptr) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  const int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr *>(&addr), &len)
                      : ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
  if (rc != 0) return {};
  char host[NI_MAXHOST];
  char serv[NI_MAXSERV];
  if (::getnameinfo(reinterpret_cast<sockaddr *>(&addr), len, host, sizeof host, serv, sizeof serv,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return {};
  if (port) *port = std::atoi(serv);
  return host;
}

// Where the library stops reading a head: at a line that is "\r\n" alone.
bool headIsWhole(const std::string &bytes, size_t from) {
  if (bytes.size() >= 2 && bytes[0] == '\r' && bytes[1] == '\n') return true;
  return bytes.find("\n\r\n", from > 2 ? from - 2 : 0) != std::string::npos;
}

bool waitFor(int fd, short events, std::chrono::milliseconds wait) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int rc = ::poll(&p, 1, int(wait.count()));
    if (rc < 0 && errno == EINTR) continue;
    return rc > 0;
  }
}

// A served connection as the library reads it: the bytes the watcher already
// read first, then the socket, each read waiting at most the read time-out.
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(int fd, std::string held, std::chrono::milliseconds read, std::chrono::milliseconds write)
      : fd_(fd), held_(std::move(held)), read_(read), write_(write) {}

  bool is_readable() const override { return off_ < held_.size() || waitFor(fd_, POLLIN, read_); }
  bool is_writable() const override { return waitFor(fd_, POLLOUT, write_) && alive(); }

  ssize_t read(char *ptr, size_t size) override {
    if (off_ < held_.size()) {
      const size_t n = std::min(size, held_.size() - off_);
      std::memcpy(ptr, held_.data() + off_, n);
      off_ += n;
      return ssize_t(n);
    }
    held_.clear();
    off_ = 0;
    if (!waitFor(fd_, POLLIN, read_)) return -1;
    if (size >= kChunk) return recvSome(ptr, size);
    char chunk[kChunk];
    const ssize_t got = recvSome(chunk, sizeof chunk);
    if (got <= 0) return got;
    const size_t n = std::min(size, size_t(got));
    std::memcpy(ptr, chunk, n);
    held_.assign(chunk + n, size_t(got) - n);
    return ssize_t(n);
  }

  ssize_t write(const char *ptr, size_t size) override {
    if (!is_writable()) return -1;
    for (;;) {
      const ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

  void get_remote_ip_and_port(std::string &ip, int &port) const override { ip = addressOf(fd_, true, &port); }
  void get_local_ip_and_port(std::string &ip, int &port) const override { ip = addressOf(fd_, false, &port); }
  socket_t socket() const override { return fd_; }

  // What came past the request just served: the start of the next one.
  std::string takeHeld() {
    held_.erase(0, off_);
    off_ = 0;
    return std::move(held_);
  }

 private:
  ssize_t recvSome(char *ptr, size_t size) {
    for (;;) {
      const ssize_t n = ::recv(fd_, ptr, size, 0);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }
  bool alive() const {
    pollfd p{fd_, POLLIN, 0};
    const int rc = ::poll(&p, 1, 0);
    if (rc == 0) return true;
    if (rc < 0) return false;
    char c;
    return ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
  }

  const int fd_;
  std::string held_;
  size_t off_ = 0;
  const std::chrono::milliseconds read_;
  const std::chrono::milliseconds write_;
};
}  // namespace

// A connection on its way to a worker; closed if no worker ever takes it.
struct StandinConnections::Handoff {
  Handoff(int fd, std::string head, size_t served, std::string address)
      : fd(fd), head(std::move(head)), served(served), address(std::move(address)) {}
  ~Handoff() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
  std::string head;
  size_t served;
  std::string address;
};

StandinConnections::StandinConnections(Limits limits, Serve serve)
    : limits_(limits), serve_(std::move(serve)) {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kWakeId;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
  watcher_ = std::thread([this] { watch(); });
}

StandinConnections::~StandinConnections() {
  shutdown();
  ::close(wake_);
  ::close(epoll_);
}

void StandinConnections::enqueue(std::function<void()> fn) { workers_.enqueue(std::move(fn)); }

void StandinConnections::shutdown() {
  {
    std::lock_guard<std::mutex> lock(inboxMutex_);
    if (shutDown_) return;
    shutDown_ = true;
    stopping_ = true;
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t w = ::write(wake_, &one, sizeof one);
  if (watcher_.joinable()) watcher_.join();
  // Requests being served end; what they hand back is closed.
  workers_.shutdown();
  std::lock_guard<std::mutex> lock(inboxMutex_);
  for (const Arrival &a : arrivals_) ::close(a.fd);
  arrivals_.clear();
}

void StandinConnections::admit(int fd) {
  std::string address = addressOf(fd, true);
  {
    std::lock_guard<std::mutex> lock(inboxMutex_);
    if (!stopping_ && !address.empty()) {
      arrivals_.push_back({fd, {}, 0, std::move(address)});
      fd = -1;
    }
  }
  if (fd >= 0) {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    return;
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t w = ::write(wake_, &one, sizeof one);
}

void StandinConnections::finished(const std::string &address, Arrival *again) {
  {
    std::lock_guard<std::mutex> lock(inboxMutex_);
    freed_.push_back(address);
    if (again) {
      if (stopping_) {
        ::close(again->fd);
      } else {
        arrivals_.push_back(std::move(*again));
      }
    }
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t w = ::write(wake_, &one, sizeof one);
}

void StandinConnections::watch() {
  epoll_event events[64];
  for (;;) {
    const int wait = expire();
    const int n = ::epoll_wait(epoll_, events, 64, wait);
    for (int i = 0; i < n; ++i) {
      if (events[i].data.u64 == kWakeId) {
        uint64_t count;
        [[maybe_unused]] const ssize_t r = ::read(wake_, &count, sizeof count);
      } else {
        hear(events[i].data.u64);
      }
    }
    if (!takeArrivals()) break;
  }
  for (auto &[id, w] : waiting_) ::close(w.fd);
  waiting_.clear();
  shares_.clear();
}

bool StandinConnections::takeArrivals() {
  std::vector<Arrival> arrivals;
  std::vector<std::string> freed;
  {
    std::lock_guard<std::mutex> lock(inboxMutex_);
    if (stopping_) return false;
    arrivals.swap(arrivals_);
    freed.swap(freed_);
  }
  for (const std::string &address : freed) {
    auto it = shares_.find(address);
    if (it != shares_.end() && it->second.busy > 0) --it->second.busy;
  }
  for (Arrival &a : arrivals) park(std::move(a));
  for (const std::string &address : freed) {
    dispatch(address);
    settle(address);
  }
  return true;
}

void StandinConnections::park(Arrival arrival) {
  for (Share *full = &shares_[arrival.address]; full->waiting >= kWaitingPerAddress && !full->order.empty();) {
    const uint64_t oldest = full->order.front();
    full->order.pop_front();
    if (waiting_.count(oldest)) drop(oldest, nullptr);
    full = &shares_[arrival.address];  // dropping may have settled the entry
  }
  Share &share = shares_[arrival.address];
  const uint64_t id = ++lastId_;
  Waiting &w = waiting_[id];
  w.fd = arrival.fd;
  w.head = std::move(arrival.held);
  w.since = SteadyClock::now();
  w.heard = !w.head.empty();
  w.served = arrival.served;
  w.address = arrival.address;
  ++share.waiting;
  // Those that went their way are forgotten, from the front as they go, and
  // all at once should one that waits long for a worker stay in front.
  while (!share.order.empty() && !waiting_.count(share.order.front())) share.order.pop_front();
  if (share.order.size() > 2 * kWaitingPerAddress)
    std::erase_if(share.order, [this](uint64_t gone) { return !waiting_.count(gone); });
  share.order.push_back(id);
  unfinished_.push_back(id);
  if (!w.heard) unheard_.push_back(id);
  if (headIsWhole(w.head, 0)) {
    w.whole = true;
    share.whole.push_back(id);
    dispatch(w.address);
    return;
  }
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = id;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, w.fd, &ev) != 0) drop(id, nullptr);
}

void StandinConnections::hear(uint64_t id) {
  auto it = waiting_.find(id);
  if (it == waiting_.end() || it->second.whole) return;
  Waiting &w = it->second;
  char chunk[kChunk];
  const ssize_t n = ::recv(w.fd, chunk, std::min(sizeof chunk, kMaxHeadBytes + 1 - w.head.size()), MSG_DONTWAIT);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return drop(id, nullptr);
  if (n < 0) return;
  const size_t before = w.head.size();
  w.head.append(chunk, size_t(n));
  w.heard = true;
  if (headIsWhole(w.head, before)) return headIsIn(id);
  if (w.head.size() > kMaxHeadBytes) drop(id, kTooLong);
}

void StandinConnections::headIsIn(uint64_t id) {
  Waiting &w = waiting_.at(id);
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, w.fd, nullptr);
  w.whole = true;
  shares_[w.address].whole.push_back(id);
  dispatch(w.address);
}

void StandinConnections::drop(uint64_t id, const char *reply) {
  auto it = waiting_.find(id);
  if (it == waiting_.end()) return;
  Waiting &w = it->second;
  if (!w.whole) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, w.fd, nullptr);
  if (reply) (void)::send(w.fd, reply, std::strlen(reply), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::shutdown(w.fd, SHUT_RDWR);
  ::close(w.fd);
  const std::string address = std::move(w.address);
  waiting_.erase(it);
  auto share = shares_.find(address);
  if (share != shares_.end() && share->second.waiting > 0) --share->second.waiting;
  settle(address);
}

void StandinConnections::dispatch(const std::string &address) {
  auto found = shares_.find(address);
  if (found == shares_.end()) return;
  Share &share = found->second;
  while (share.busy < kWorkersPerAddress && !share.whole.empty()) {
    const uint64_t id = share.whole.front();
    share.whole.pop_front();
    auto it = waiting_.find(id);
    if (it == waiting_.end()) continue;
    Waiting &w = it->second;
    auto handoff = std::make_shared<Handoff>(w.fd, std::move(w.head), w.served, w.address);
    waiting_.erase(it);
    --share.waiting;
    ++share.busy;
    workers_.enqueue([this, handoff] { serveOn(*handoff); });
  }
}

void StandinConnections::settle(const std::string &address) {
  auto it = shares_.find(address);
  if (it != shares_.end() && it->second.busy == 0 && it->second.waiting == 0) shares_.erase(it);
}

// Closes what waited too long; returns how long the watcher may sleep.
int StandinConnections::expire() {
  const SteadyClock::time_point now = SteadyClock::now();
  auto next = now + std::chrono::seconds(1);
  while (!unheard_.empty()) {
    auto it = waiting_.find(unheard_.front());
    if (it == waiting_.end() || it->second.heard || it->second.whole) {
      unheard_.pop_front();
      continue;
    }
    const auto deadline = it->second.since + limits_.keepAlive;
    if (deadline > now) {
      next = std::min(next, deadline);
      break;
    }
    unheard_.pop_front();
    drop(it->first, nullptr);
  }
  while (!unfinished_.empty()) {
    auto it = waiting_.find(unfinished_.front());
    if (it == waiting_.end() || it->second.whole) {
      unfinished_.pop_front();
      continue;
    }
    const auto deadline = it->second.since + kHeadSeconds;
    if (deadline > now) {
      next = std::min(next, deadline);
      break;
    }
    unfinished_.pop_front();
    drop(it->first, it->second.heard ? kTooSlow : nullptr);
  }
  return int(std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
}

void StandinConnections::serveOn(Handoff &handoff) {
  const int fd = handoff.fd;
  handoff.fd = -1;
  ConnectionStream stream(fd, std::move(handoff.head), limits_.read, limits_.write);
  const bool last = handoff.served + 1 >= limits_.requestsPerConnection;
  bool closed = false;
  const bool ok = serve_(stream, last, closed);
  if (ok && !closed && !last) {
    // The next request waits for its head without this worker.
    Arrival again{fd, stream.takeHeld(), handoff.served + 1, handoff.address};
    finished(handoff.address, &again);
    return;
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
  finished(handoff.address, nullptr);
}
