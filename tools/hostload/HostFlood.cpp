#include "HostFlood.h"

#include <cerrno>
#include <chrono>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

#include "HostProbe.h"

namespace hostflood {

namespace {
// Frames written with one send.
constexpr int kFloodBatch = 64;

// A link's next frames, whole and masked.
std::string floodBatch(Frames frames, const std::string &account, const std::string &to, unsigned long long &n) {
  std::string out;
  for (int i = 0; i < kFloodBatch; ++i, ++n) {
    switch (frames) {
      case Frames::Ping: out += hostprobe::frame(0x9, "ping"); break;
      case Frames::Pong: out += hostprobe::frame(0xA, "pong"); break;
      case Frames::Text:
        out += hostprobe::frame(0x1, R"({"op":"msg","seq":)" + std::to_string(n + 2) + R"(,"id":"flood-)" + account +
                                         "-" + std::to_string(n) + R"(","to":")" + to +
                                         R"(","chatType":0,"body":{"kind":1,"text":"刷屏)" + std::to_string(n) +
                                         R"("}})");
        break;
      case Frames::Quiet: break;
    }
  }
  return out;
}

// Whether the link still stands after reading what waits (none: nothing waits).
bool floodDrain(int fd) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
  }
}
}  // namespace

Flood::Flood(std::uint16_t wsPort, Frames frames, std::string textTo, bool reads)
    : port_(wsPort), frames_(frames), textTo_(std::move(textTo)), reads_(reads) {}

void Flood::add(const std::string &account, const std::string &token, const std::string &from) {
  links_.push_back({account, token, from});
}

Counts Flood::counts() const {
  return {signedIn_.load(), open_.load(), closedByHost_.load(), framesSent_.load()};
}

void Flood::run(const std::atomic<bool> &stop) {
  std::vector<std::thread> threads;
  threads.reserve(links_.size());
  for (const Link &link : links_) threads.emplace_back([this, &link, &stop] { keep(link, stop); });
  for (std::thread &t : threads) t.join();
}

void Flood::keep(const Link &link, const std::atomic<bool> &stop) {
  unsigned long long n = 0;
  bool first = true;
  while (!stop) {
    const int fd = hostprobe::connectFrom(port_, link.from, 10000);
    if (fd < 0 || !hostprobe::handshake(fd) || !hostprobe::signIn(fd, link.account, link.token)) {
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    ++signedIn_;
    ++open_;
    // Every link signs in before any sends (a minute at most).
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         first && !stop && signedIn_ < links_.size() && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    first = false;
    // From now on its waits end often enough to see `stop`.
    const timeval wait{0, 200000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    bool up = true;
    std::string pending;
    while (up && !stop) {
      if (frames_ == Frames::Quiet) {
        char buffer[65536];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        up = got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
        continue;
      }
      if (pending.empty()) pending = floodBatch(frames_, link.account, textTo_, n);
      const ssize_t sent = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
      if (sent > 0) {
        pending.erase(0, size_t(sent));
        if (pending.empty()) framesSent_ += kFloodBatch;
      } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        up = false;
      }
      if (up && reads_) up = floodDrain(fd);
    }
    ::close(fd);
    --open_;
    if (!up) ++closedByHost_;
  }
}

}  // namespace hostflood
