// The stand-in's HTTP host against peers that send or read slowly, or hold
// many connections, from several addresses of the loopback network (one
// client may use as many as it likes). A member's requests from 127.0.0.1
// are answered beside them; what the host holds is bounded, the blocks
// holding most giving way (who gives way: HostGiveWayTest; deadlines of slow
// links: HostSlowLinksTest). Everything runs on the loopback network and ends
// by itself.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>
#include <arpa/inet.h>
#include <dirent.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <tuple>
#include <vector>

#include "HostConnectionsFixture.h"
#include "Standin.h"
#include "StandinToken.h"
#include "TestImages.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class HostConnections : public HostConnectionsFixture {};

// Requests whose head is whole and whose body comes a byte at a time, more
// of them than the host has workers, from a few addresses: 4 × 64 and 19 × 20
// (before, each held a worker until it ended, and 4 × 64 held all 256). The
// bodies are gathered without a worker, so the member is answered beside them.
TEST_F(HostConnections, SlowBodiesFromSeveralAddressesLeaveAMembersRequestsAnswered) {
  StandinLimits limits;
  limits.stall = limits.grace = seconds(120);  // the bodies stay for the whole test
  start(limits);
  struct Case {
    int addresses;
    int each;
  };
  for (const Case &c : {Case{4, 64}, Case{19, 20}}) {
    SCOPED_TRACE(std::to_string(c.addresses) + " addresses × " + std::to_string(c.each));
    std::vector<int> slow;
    for (int a = 0; a < c.addresses; ++a) {
      for (int i = 0; i < c.each; ++i) {
        const int fd = connectFrom(address(2 + a).c_str());
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ASSERT_TRUE(sendAll(fd, hostConnectionsBodyStart(100000, 10)));
        slow.push_back(fd);
      }
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
      while (!done) {
        for (int fd : slow) ::send(fd, "A", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        for (int i = 0; i < 50 && !done; ++i) std::this_thread::sleep_for(milliseconds(10));
      }
    });
    // Every slow body is in (before, the later ones waited for a worker).
    EXPECT_TRUE(hostConnectionsAwait([&] { return standin->http().load().connections >= slow.size(); }));
    expectAMembersRequestsAnswered();
    done = true;
    trickle.join();
    for (int fd : slow) ::shutdown(fd, SHUT_RDWR);
    ASSERT_TRUE(hostConnectionsAwait([&] { return standin->http().load().connections == 0; }));
  }
}

// Every worker is held by a request that is being served (its handler does
// not return); connections taken in meanwhile are still read and answered
// where no worker is needed. Before, taking one in was itself a worker's job,
// so they waited unread, without bound.
TEST_F(HostConnections, ConnectionsAreTakenInWhileEveryWorkerIsBusy) {
  const StandinLimits limits;
  start(limits);
  std::mutex mutex;
  std::condition_variable changed;
  size_t inside = 0;
  bool release = false;
  standin->http().set_logger([&](const httplib::Request &req, const httplib::Response &) {
    if (!req.has_header("X-Hold")) return;
    std::unique_lock<std::mutex> lock(mutex);
    ++inside;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
  });
  const std::string held =
      "POST " + kHostConnectionsPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Hold: 1\r\nContent-Length: 0\r\n\r\n";
  // One block (an IPv4 /24) holds its share of the workers.
  const size_t blocks = limits.workers / limits.workersPerBlock;
  std::vector<int> holders;
  for (size_t b = 0; b < blocks; ++b) {
    for (size_t i = 0; i < limits.workersPerBlock; ++i) {
      const int fd = connectFrom(("127.0." + std::to_string(2 + b) + "." + std::to_string(1 + i)).c_str());
      ASSERT_GE(fd, 0) << std::strerror(errno);
      ASSERT_TRUE(sendAll(fd, held));
      holders.push_back(fd);
    }
  }
  auto releaseAll = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
    changed.notify_all();
  };
  {
    std::unique_lock<std::mutex> lock(mutex);
    const bool allHeld = changed.wait_for(lock, seconds(60), [&] { return inside == limits.workers; });
    lock.unlock();
    if (!allHeld) releaseAll();
    ASSERT_TRUE(allHeld) << inside << " of " << limits.workers << " workers held";
  }

  // A whole request waits for a worker; heads over the limit are refused at once.
  const int waiting = connectFrom("127.0.0.1");
  ASSERT_GE(waiting, 0);
  ASSERT_TRUE(sendAll(waiting, "POST " + kHostConnectionsPath +
                                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
  std::string tooLong = "GET " + kHostConnectionsPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  while (tooLong.size() < 40 * 1024) tooLong += "X-Long: " + std::string(1000, 'x') + "\r\n";
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const int fd = connectFrom("127.0.0.1");
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, tooLong));
    const HostConnectionsAnswer answer = hostConnectionsReadToEnd(fd, seconds(10));
    EXPECT_TRUE(answer.closed);
    EXPECT_EQ(answer.bytes.substr(0, 12), "HTTP/1.1 431") << answer.bytes.substr(0, 200);
    if (!answer.closed) break;
  }
  EXPECT_EQ(standin->http().load().busy, limits.workers);

  releaseAll();
  const HostConnectionsAnswer served = hostConnectionsReadToEnd(waiting);
  EXPECT_EQ(served.bytes.substr(0, 12), "HTTP/1.1 200") << served.bytes.substr(0, 200);
  for (int fd : holders) ::shutdown(fd, SHUT_RDWR);
  // No worker is still in the logger, which uses this test's own state.
  EXPECT_TRUE(hostConnectionsAwait([&] { return standin->http().load().busy == 0; }));
}

// Every shape of request the library reads goes through the watcher whole:
// a picture of megabytes, a chunked body, pipelined requests and a client
// that waits for "100 Continue"; a chunk above the cap is answered 413.
TEST_F(HostConnections, EveryShapeOfRequestGoesThroughWhole) {
  StandinLimits limits;
  limits.maxBodyBytes = 16 * 1024 * 1024;
  start(limits);

  {
    SCOPED_TRACE("a picture of megabytes, as the app uploads it");
    QImage noise(1700, 1700, QImage::Format_RGB32);
    auto *random = QRandomGenerator::global();
    for (int y = 0; y < noise.height(); ++y) {
      auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
      for (int x = 0; x < noise.width(); ++x) line[x] = random->generate() | 0xff000000u;
    }
    const std::string png64 = TestImages::base64Lines(TestImages::pngOf(noise)).toStdString();
    ASSERT_GT(png64.size(), 8u * 1024 * 1024);
    auto c = client(60);
    c.set_default_headers({{"token", standinlogin::sessionToken(standin->httpPort(), "13800138001", "zhangwei123")}});
    auto res = c.Post(Standin::imagePrefix() + "home/Upload",
                      httplib::MultipartFormDataItems{{"imgs", png64, "", ""}, {"type", "6", "", ""}});
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
    EXPECT_EQ(answer["Result"].toInt(), 1) << res->body;
    EXPECT_TRUE(answer["path"].toString().endsWith("#1700#1700,")) << res->body;
  }
  {
    SCOPED_TRACE("a chunked body");
    const std::string body =
        "type=6&imgs=" +
        QUrl::toPercentEncoding(TestImages::base64Lines(TestImages::pngOf(QImage(30, 20, QImage::Format_RGB32))))
            .toStdString();
    auto c = client(60);
    c.set_default_headers({{"token", standinlogin::sessionToken(standin->httpPort(), "13800138001", "zhangwei123")}});
    auto res = c.Post(
        Standin::imagePrefix() + "home/Upload",
        httplib::ContentProviderWithoutLength([&](size_t offset, httplib::DataSink &sink) {
          // In three pieces, the last one ending the body.
          const size_t piece = body.size() / 3 + 1;
          if (offset < body.size()) sink.write(body.data() + offset, std::min(piece, body.size() - offset));
          if (offset + piece >= body.size()) sink.done();
          return true;
        }),
        "application/x-www-form-urlencoded");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
    EXPECT_EQ(answer["Result"].toInt(), 1) << res->body;
    EXPECT_TRUE(answer["path"].toString().endsWith("#30#20,")) << res->body;
  }
  {
    SCOPED_TRACE("a chunk above the cap");
    const int fd = connectFrom("127.0.0.1");
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, "POST " + kHostConnectionsPath +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n1000001\r\nA"));
    const HostConnectionsAnswer answer = hostConnectionsReadToEnd(fd);
    EXPECT_TRUE(answer.closed);
    EXPECT_EQ(answer.bytes.substr(0, 12), "HTTP/1.1 413") << answer.bytes;
  }
  {
    SCOPED_TRACE("two requests in one piece on a kept-alive connection");
    const int fd = connectFrom("127.0.0.1");
    ASSERT_GE(fd, 0);
    const std::string request = "POST " + kHostConnectionsPath +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: 6\r\n";
    ASSERT_TRUE(sendAll(fd, request + "\r\nname=1" + request + "Connection: close\r\n\r\nname=2"));
    const HostConnectionsAnswer answer = hostConnectionsReadToEnd(fd);
    EXPECT_TRUE(answer.closed);
    size_t answered = 0;
    for (size_t at = answer.bytes.find("HTTP/1.1 200"); at != std::string::npos;
         at = answer.bytes.find("HTTP/1.1 200", at + 1))
      ++answered;
    EXPECT_EQ(answered, 2u) << answer.bytes.size() << " bytes: " << answer.bytes.substr(0, 200);
  }
  {
    SCOPED_TRACE("a client that waits for 100 Continue");
    const int fd = connectFrom("127.0.0.1");
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, "POST " + kHostConnectionsPath +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: 6\r\nExpect: 100-continue\r\nConnection: close\r\n\r\n"));
    timeval wait{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const std::string asked = "HTTP/1.1 100 Continue\r\n\r\n";
    std::string answer(asked.size(), '\0');
    ASSERT_EQ(::recv(fd, answer.data(), answer.size(), MSG_WAITALL), ssize_t(asked.size()));
    EXPECT_EQ(answer, asked);
    ASSERT_TRUE(sendAll(fd, "name=1"));
    const HostConnectionsAnswer rest = hostConnectionsReadToEnd(fd);
    EXPECT_TRUE(rest.closed);
    EXPECT_EQ(rest.bytes.substr(0, 12), "HTTP/1.1 200") << rest.bytes.substr(0, 200);
    EXPECT_EQ(rest.bytes.find("100 Continue"), std::string::npos);
  }
}

// The connections held are bounded in all, not only per block: 16 blocks
// × 8 idle connections against a bound of 64 (shortened here; the host's
// own is most of its descriptors). The blocks holding most give way, each
// its longest silent first, so each block keeps its share, 4, the last it
// opened; and a member's request from an address of his own is answered.
// Before, the longest silent gave way whatever their block held: the 64
// opened first, the first 8 blocks losing all they held.
TEST_F(HostConnections, TheBoundOnConnectionsFallsOnTheBlocksHoldingMost) {
  StandinLimits limits;
  limits.connections = 64;
  limits.keepAlive = limits.head = seconds(120);  // idle connections stay for the whole test
  start(limits);
  constexpr int kBlocks = 16;
  constexpr int kEach = 8;
  std::vector<int> idle;  // in the order they were opened
  for (int b = 0; b < kBlocks; ++b) {
    for (int i = 0; i < kEach; ++i) {
      const int fd = connectFrom(("127.0." + std::to_string(2 + b) + "." + std::to_string(1 + i)).c_str());
      ASSERT_GE(fd, 0) << std::strerror(errno);
      idle.push_back(fd);
    }
  }
  auto closedAmong = [&](size_t from, size_t to) {
    int n = 0;
    for (size_t i = from; i < to; ++i) n += hostConnectionsClosed(idle[i]) ? 1 : 0;
    return n;
  };
  // Before, the host kept all 128.
  ASSERT_TRUE(hostConnectionsAwait([&] { return closedAmong(0, idle.size()) == kBlocks * kEach - 64; }, seconds(20)))
      << closedAmong(0, idle.size()) << " closed";
  for (int b = 0; b < kBlocks; ++b) {
    EXPECT_EQ(closedAmong(size_t(b * kEach), size_t(b * kEach + kEach / 2)), kEach / 2) << "block " << b;
    EXPECT_EQ(closedAmong(size_t(b * kEach + kEach / 2), size_t(b * kEach + kEach)), 0) << "block " << b;
  }
  EXPECT_EQ(standin->http().load().connections, 64u);

  auto member = client();
  auto res = member.Post(kHostConnectionsPath, httplib::Params{});
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);
  EXPECT_LE(standin->http().load().connections, 64u);
}

// The messaging host has a listening socket of its own. Once the process
// had no descriptor left, it took no connection again, ever (Qt stops
// accepting after such a failure); now it takes them again once there are.
TEST_F(HostConnections, TheMessagingHostTakesConnectionsAgainOnceDescriptorsAreFree) {
  start();
  // Opened once: at the limit, opening it would fail.
  DIR *descriptors = ::opendir("/proc/self/fd");
  ASSERT_NE(descriptors, nullptr);
  auto openDescriptors = [&] {
    ::rewinddir(descriptors);
    int n = 0;
    while (::readdir(descriptors)) ++n;
    return n - 2;  // "." and ".."
  };
  auto toMessaging = [&] {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in host{};
    host.sin_family = AF_INET;
    host.sin_port = htons(standin->wsPort());
    host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&host), sizeof host) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  };
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Room for three clients and one connection taken in: the next one fails.
  const int limit = openDescriptors() + 4;
  rlimit low = saved;
  low.rlim_cur = rlim_t(limit);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(toMessaging());
  const bool full = QTest::qWaitFor([&] { return openDescriptors() >= limit; }, 20000);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  for (int fd : clients) ASSERT_GE(fd, 0);
  const int reached = openDescriptors();
  ::closedir(descriptors);
  ASSERT_TRUE(full) << reached << " of " << limit;
  for (int fd : clients) ::close(fd);

  const int fd = toMessaging();
  ASSERT_GE(fd, 0);
  const std::string hello = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  ASSERT_TRUE(sendAll(fd, hello));
  std::string answer;
  // Before, this waited for ever.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        char buffer[1024];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) answer.append(buffer, size_t(n));
        return answer.find("\r\n\r\n") != std::string::npos;
      },
      20000));
  ::close(fd);
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 101") << answer;
}

}  // namespace
