// The stand-in's HTTP host against peers that send or read slowly, or hold
// many connections, from several addresses of the loopback network (one
// client may use as many as it likes). A member's requests from 127.0.0.1
// are answered beside them; requests have deadlines, and what the host holds
// is bounded, the address holding most giving way first.
// Everything runs on the loopback network and ends by itself.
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

#include "Standin.h"
#include "StandinToken.h"
#include "TestImages.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kHostConnectionsPath = "/dating/Province/GetProvince";

// A request whose head is whole and whose body has only begun.
std::string hostConnectionsBodyStart(size_t declared, size_t sent) {
  return "POST " + kHostConnectionsPath +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(declared) + "\r\n\r\nname=" + std::string(sent > 5 ? sent - 5 : 0, 'A');
}

// Waits for a lasting state, as long as a loaded machine may take to reach it.
bool hostConnectionsAwait(const std::function<bool()> &holds, seconds limit = seconds(60)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return true;
}

struct HostConnectionsAnswer {
  std::string bytes;
  bool closed = false;  // by the host, not timed out here
};

// What the host says until it closes the connection (or `limit` passes).
HostConnectionsAnswer hostConnectionsReadToEnd(int fd, seconds limit = seconds(20)) {
  timeval wait{time_t(limit.count()), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  HostConnectionsAnswer answer;
  char buffer[4096];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.bytes.append(buffer, size_t(n));
  // A reset when the host closed with bytes it did not read still left.
  answer.closed = n == 0 || errno == ECONNRESET;
  return answer;
}

// Whether the host has closed the connection, without waiting (what it said
// before is read and dropped).
bool hostConnectionsClosed(int fd) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) continue;
    return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
  }
}

class HostConnections : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int fd : opened) ::close(fd);
  }

  void start(const StandinLimits &limits = {}) {
    standin = std::make_unique<Standin>(dir.path());
    standin->connectionLimits() = limits;
    ASSERT_TRUE(standin->start(0, 0));
  }

  // A connection from the given loopback address; closed at the end.
  int connectFrom(const char *from) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    opened.push_back(fd);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &own.sin_addr);
    sockaddr_in host{};
    host.sin_family = AF_INET;
    host.sin_port = htons(standin->httpPort());
    host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&own), sizeof own) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&host), sizeof host) != 0)
      return -1;
    return fd;
  }

  static bool sendAll(int fd, const std::string &bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += size_t(n);
    }
    return true;
  }

  httplib::Client client(int timeoutSeconds = 5) const {
    httplib::Client c("127.0.0.1", standin->httpPort());
    c.set_connection_timeout(timeoutSeconds, 0);
    c.set_read_timeout(timeoutSeconds, 0);
    c.set_write_timeout(timeoutSeconds, 0);
    return c;
  }

  // A member's API request, sign-in and picture, from 127.0.0.1, each
  // answered within the client's time-out (the host's own limit for a reply).
  void expectAMembersRequestsAnswered() {
    auto api = client();
    auto province = api.Post(kHostConnectionsPath, httplib::Params{});
    ASSERT_TRUE(province) << httplib::to_string(province.error());
    EXPECT_EQ(province->status, 200);
    EXPECT_FALSE(standinlogin::sessionToken(standin->httpPort(), "13800138001", "zhangwei123").empty());
    auto picture = client().Get(Standin::apiPrefix() + "Upload/Circle/301.jpg");
    ASSERT_TRUE(picture) << httplib::to_string(picture.error());
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/jpeg");
  }

  static std::string address(int n) { return "127.0.0." + std::to_string(n); }

  QTemporaryDir dir;
  std::unique_ptr<Standin> standin;
  std::vector<int> opened;
};

// Requests whose head is whole and whose body comes a byte at a time, more
// of them than the host has workers, from a few addresses: 4 × 64 and 19 × 20
// (before, each held a worker until it ended, and 4 × 64 held all 256). The
// bodies are gathered without a worker, so the member is answered beside them.
TEST_F(HostConnections, SlowBodiesFromSeveralAddressesLeaveAMembersRequestsAnswered) {
  StandinLimits limits;
  limits.whole = seconds(120);  // the bodies stay for the whole test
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
  const size_t addresses = limits.workers / limits.workersPerAddress;
  std::vector<int> holders;
  for (size_t a = 0; a < addresses; ++a) {
    for (size_t i = 0; i < limits.workersPerAddress; ++i) {
      const int fd = connectFrom(address(int(2 + a)).c_str());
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

// A whole request has a deadline (shortened here), and a large body more
// time by its length: a body trickled a byte at a time is answered 408 once
// the deadline passes, however steadily it comes (before, only a pause
// between two bytes ended it), while a picture of megabytes, a chunked body,
// pipelined requests and a client that waits for "100 Continue" all go through.
TEST_F(HostConnections, ARequestMustBeWholeByItsDeadlineALargeBodyByItsRate) {
  StandinLimits limits;
  limits.whole = milliseconds(1500);
  limits.maxBodyBytes = 16 * 1024 * 1024;
  start(limits);

  {
    SCOPED_TRACE("a trickled body");
    const int fd = connectFrom("127.0.0.2");
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, hostConnectionsBodyStart(1000, 10)));
    std::atomic<bool> done{false};
    std::thread trickle([&] {
      while (!done) {
        ::send(fd, "A", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(milliseconds(10));
      }
    });
    const HostConnectionsAnswer answer = hostConnectionsReadToEnd(fd);
    done = true;
    trickle.join();
    EXPECT_TRUE(answer.closed);
    EXPECT_EQ(answer.bytes.substr(0, 12), "HTTP/1.1 408") << answer.bytes;
  }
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

// The connections held are bounded in all, not only per address: 16
// addresses × 8 idle connections against a bound of 64 (shortened here; the
// host's own is most of its descriptors). The addresses holding most give
// way first, so each keeps an equal share, and a member's request from an
// address of his own is answered.
TEST_F(HostConnections, ManyAddressesShareTheBoundOnConnections) {
  StandinLimits limits;
  limits.connections = 64;
  limits.keepAlive = limits.head = seconds(120);  // idle connections stay for the whole test
  start(limits);
  constexpr int kAddresses = 16;
  constexpr int kEach = 8;
  std::vector<std::vector<int>> idle(kAddresses);
  for (int a = 0; a < kAddresses; ++a) {
    for (int i = 0; i < kEach; ++i) {
      const int fd = connectFrom(address(2 + a).c_str());
      ASSERT_GE(fd, 0) << std::strerror(errno);
      idle[size_t(a)].push_back(fd);
    }
  }
  auto closedCount = [&](const std::vector<int> &fds) {
    int n = 0;
    for (int fd : fds) n += hostConnectionsClosed(fd) ? 1 : 0;
    return n;
  };
  auto closedInAll = [&] {
    int n = 0;
    for (const auto &fds : idle) n += closedCount(fds);
    return n;
  };
  // Before, the host kept all 128.
  ASSERT_TRUE(hostConnectionsAwait([&] { return closedInAll() == kAddresses * kEach - 64; }, seconds(20)))
      << closedInAll() << " closed";
  EXPECT_EQ(standin->http().load().connections, 64u);
  for (int a = 0; a < kAddresses; ++a) EXPECT_EQ(closedCount(idle[size_t(a)]), kEach / 2) << address(2 + a);

  auto member = client();
  auto res = member.Post(kHostConnectionsPath, httplib::Params{});
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);
  EXPECT_LE(standin->http().load().connections, 64u);
}

// When a bound is passed, the address holding most gives way, its oldest
// connection first, not the newcomer from an address holding little: for
// connections, an address with 30 against one with 10; for bytes of bodies
// not yet whole, one with 900 KB against one with 50 KB.
TEST_F(HostConnections, TheAddressHoldingMostGivesWayFirst) {
  struct Case {
    const char *name;
    size_t connections;
    size_t bytes;
    int heavy;            // connections from 127.0.0.2
    int light;            // from 127.0.0.3
    size_t heavyStarted;  // bytes of body each sends (0: an idle connection)
    size_t lightStarted;
    size_t memberBody;
    std::string heavyFirstAnswer;
  };
  const Case cases[] = {
      {"connections", 40, 256u * 1024 * 1024, 30, 10, 0, 0, 10, ""},
      {"bytes", 1024, 1024 * 1024, 3, 1, 300 * 1024, 50 * 1024, 200 * 1024, "HTTP/1.1 503"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StandinLimits limits;
    limits.connections = c.connections;
    limits.bytes = c.bytes;
    limits.keepAlive = limits.head = limits.whole = seconds(120);
    start(limits);
    std::vector<int> heavy, light;
    size_t started = 0;
    for (auto [from, count, bytes, fds] : {std::tuple{"127.0.0.2", c.heavy, c.heavyStarted, &heavy},
                                           std::tuple{"127.0.0.3", c.light, c.lightStarted, &light}}) {
      for (int i = 0; i < count; ++i) {
        const int fd = connectFrom(from);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        if (bytes) ASSERT_TRUE(sendAll(fd, hostConnectionsBodyStart(400 * 1024, bytes)));
        started += bytes;
        fds->push_back(fd);
      }
      // Each is held in the order it came.
      ASSERT_TRUE(hostConnectionsAwait([&] {
        const StandinLoad load = standin->http().load();
        return load.connections == heavy.size() + light.size() && load.bytes >= started;
      }));
    }

    std::string body(c.memberBody, 'x');
    body.replace(0, 5, "name=");
    auto member = client();
    auto res = member.Post(kHostConnectionsPath, body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);

    // Before, nobody gave way. The heavy address's first is closed, and only it.
    const HostConnectionsAnswer first = hostConnectionsReadToEnd(heavy.front(), seconds(20));
    EXPECT_TRUE(first.closed);
    EXPECT_EQ(first.bytes.substr(0, c.heavyFirstAnswer.size()), c.heavyFirstAnswer) << first.bytes;
    for (size_t i = 1; i < heavy.size(); ++i) EXPECT_FALSE(hostConnectionsClosed(heavy[i])) << "heavy " << i;
    for (size_t i = 0; i < light.size(); ++i) EXPECT_FALSE(hostConnectionsClosed(light[i])) << "light " << i;

    for (int fd : opened) ::close(fd);
    opened.clear();
    standin.reset();
  }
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
