// The HTTP host's deadlines against links as slow as a phone's: a body goes
// on while it moves at a few KB/s, whatever its length, and ends once it
// stalls or trickles. The host's own deadlines run 20 times faster here: its
// stall and grace are a twentieth of its defaults and its floor 20 times
// higher, and every link is 20 times faster than the one it stands for.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HostConnectionsFixture.h"
#include "Standin.h"
#include "StandinConnections.h"
#include "StandinToken.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kFaster = 20;

class HostSlowLinks : public HostConnectionsFixture {
 protected:
  void SetUp() override {
    StandinLimits limits;  // the host's own, scaled
    limits.stall /= kFaster;
    limits.grace /= kFaster;
    limits.floorBytesPerSecond *= kFaster;
    start(limits);
  }
};

// A 1.6 MB picture over a link of 16 KB/s takes 100 s, and nine sent
// together over 128 KB/s (the supply form sends its pictures together) take
// 115 s: each is kept. Before, a request had 10 s and a second more per
// 256 KB declared (16.3 s for such a picture), and each was answered 408.
// The two links are two members', side by side.
TEST_F(HostSlowLinks, PicturesOverASlowPhoneLinkAreKept) {
  const std::string token = standinlogin::sessionToken(standin->httpPort(), "13800138001", "zhangwei123");
  ASSERT_FALSE(token.empty());
  const std::string field = pictureField(1600 * 1024);
  struct Link {
    const char *name;
    int pictures;
    size_t rate;  // bytes a second, as the phone's link carries them
    std::vector<int> fds;
    std::vector<std::string> requests;
    std::vector<HostConnectionsAnswer> answers;
  };
  Link links[] = {{"one at 16 KB/s", 1, 16 * 1024, {}, {}, {}}, {"nine sharing 128 KB/s", 9, 128 * 1024, {}, {}, {}}};
  for (Link &link : links) {
    for (int i = 0; i < link.pictures; ++i) {
      const int fd = connectFrom("127.0.0.1");
      ASSERT_GE(fd, 0) << std::strerror(errno);
      link.fds.push_back(fd);
      link.requests.push_back(uploadRequest(token, field));
    }
  }
  std::vector<std::thread> senders;
  for (Link &link : links)
    senders.emplace_back([&link] { link.answers = sendPaced(link.fds, link.requests, link.rate * kFaster); });
  for (std::thread &sender : senders) sender.join();
  for (const Link &link : links) {
    SCOPED_TRACE(link.name);
    for (size_t i = 0; i < link.answers.size(); ++i)
      EXPECT_TRUE(uploadKept(link.answers[i])) << "picture " << i << ": " << link.answers[i].bytes.substr(0, 300);
  }
}

// A body that trickles a byte every 3 s, however steadily, is answered 408
// once it falls behind the floor (30 s in); one that came fast and then
// stopped is answered 408 once it has been still for the stall (30 s), long
// before its bytes would fall behind the floor. Each is closed.
TEST_F(HostSlowLinks, ABodyThatTricklesOrStallsEnds) {
  StandinLimits defaults;
  struct Case {
    const char *name;
    size_t declared;
    size_t sentAtOnce;
    milliseconds byteEvery;  // afterwards; 0: nothing more
    milliseconds endsBefore;
  };
  const Case cases[] = {
      // Ends at the grace, 1.5 s here; before, it had 10 s.
      {"a byte every 3 s", 1000, 10, milliseconds(3000) / kFaster, defaults.grace * 4 / kFaster},
      // Behind the floor only after 1.5 s + 800 KB at 80 KB/s, 11.5 s here.
      {"800 KB, then still", 1600 * 1024, 800 * 1024, milliseconds(0), defaults.stall * 4 / kFaster},
  };
  // Side by side, each on its own connection.
  struct Outcome {
    HostConnectionsAnswer answer;
    milliseconds took{0};
  };
  Outcome outcomes[std::size(cases)];
  std::vector<int> fds;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const int fd = connectFrom("127.0.0.2");
    ASSERT_GE(fd, 0) << std::strerror(errno);
    fds.push_back(fd);
  }
  std::vector<std::thread> peers;
  for (size_t i = 0; i < std::size(cases); ++i) {
    peers.emplace_back([&, i] {
      const Case &c = cases[i];
      const int fd = fds[i];
      const auto began = std::chrono::steady_clock::now();
      if (!sendAll(fd, hostConnectionsBodyStart(c.declared, c.sentAtOnce))) return;
      std::atomic<bool> done{false};
      std::thread trickle([&] {
        while (!done && c.byteEvery.count() > 0) {
          ::send(fd, "A", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
          for (auto waited = milliseconds(0); waited < c.byteEvery && !done; waited += milliseconds(10))
            std::this_thread::sleep_for(milliseconds(10));
        }
      });
      outcomes[i].answer = hostConnectionsReadToEnd(fd, seconds(30));
      outcomes[i].took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - began);
      done = true;
      trickle.join();
    });
  }
  for (std::thread &peer : peers) peer.join();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_TRUE(outcomes[i].answer.closed);
    EXPECT_EQ(outcomes[i].answer.bytes.substr(0, 12), "HTTP/1.1 408") << outcomes[i].answer.bytes;
    EXPECT_LT(outcomes[i].took, cases[i].endsBefore);
  }
}

// A connection is judged by what its peer sent, not by how late the watcher
// came to it: a head check held the watcher past a body's stall (0.5 s
// here), while the rest of the body arrived; the body is read and answered,
// where before it was answered 408 unread.
TEST(HostWatcherLate, BytesWaitingWhenADeadlinePassesCountFirst) {
  StandinLimits limits;
  limits.stall = milliseconds(500);
  limits.grace = seconds(60);
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof at;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(listener, 16), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&at), &len), 0);

  std::mutex mutex;
  std::condition_variable changed;
  bool held = false, restSent = false;
  auto serve = [](httplib::Stream &stream, bool, bool &) {
    const std::string ok = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    stream.write(ok.data(), ok.size());
    return false;
  };
  auto check = [&](const std::string &, const std::string &path,
                   const httplib::Headers &) -> std::optional<std::string> {
    if (path != "/hold") return std::nullopt;
    std::unique_lock<std::mutex> lock(mutex);
    held = true;
    changed.notify_all();
    changed.wait_for(lock, seconds(20), [&] { return restSent; });
    lock.unlock();
    std::this_thread::sleep_for(limits.stall * 3);  // past the body's stall, the watcher held
    return "HTTP/1.1 403 Forbidden\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
  };
  auto host = std::make_unique<StandinConnections>(limits, serve, check, listener);
  auto connectToHost = [&] {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    return ::connect(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0 ? fd : -1;
  };

  const int body = connectToHost();
  ASSERT_GE(body, 0);
  const std::string start = "POST /a HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n\r\nhello";
  ASSERT_EQ(::send(body, start.data(), start.size(), MSG_NOSIGNAL), ssize_t(start.size()));
  ASSERT_TRUE(hostConnectionsAwait([&] { return host->load().bytes >= start.size(); })) << "the body's start read";
  const int holder = connectToHost();
  ASSERT_GE(holder, 0);
  const std::string hold = "POST /hold HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\n";
  ASSERT_EQ(::send(holder, hold.data(), hold.size(), MSG_NOSIGNAL), ssize_t(hold.size()));
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, seconds(20), [&] { return held; })) << "the watcher in the head check";
  }
  ASSERT_EQ(::send(body, "world", 5, MSG_NOSIGNAL), 5);
  {
    std::lock_guard<std::mutex> lock(mutex);
    restSent = true;
    changed.notify_all();
  }
  const HostConnectionsAnswer answer = hostConnectionsReadToEnd(body);
  EXPECT_EQ(answer.bytes.substr(0, 12), "HTTP/1.1 200") << answer.bytes;
  EXPECT_EQ(hostConnectionsReadToEnd(holder).bytes.substr(0, 12), "HTTP/1.1 403");
  ::close(body);
  ::close(holder);
  host.reset();
  ::close(listener);
}

}  // namespace
