// The stand-in's HTTP host under rough use: idle connections and bursts,
// bodies in the other form encoding, and pictures that declare giant sizes.
// Everything runs on 127.0.0.1 and ends by itself.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Standin.h"
#include "StandinPicture.h"
#include "StandinToken.h"
#include "TestImages.h"

namespace {

class HostRobustness : public ::testing::Test {
 protected:
  void SetUp() override {
    standin = std::make_unique<Standin>(dir.path());
    ASSERT_TRUE(standin->start(0, 0));
  }
  httplib::Client client(int timeoutSeconds = 10) {
    httplib::Client c("127.0.0.1", standin->httpPort());
    c.set_connection_timeout(timeoutSeconds, 0);
    c.set_read_timeout(timeoutSeconds, 0);
    return c;
  }
  // A seed member's session, as the image host's uploads need one.
  std::string uploaderToken() {
    if (token.empty()) token = standinlogin::sessionToken(standin->httpPort(), "13800138001", "zhangwei123");
    EXPECT_FALSE(token.empty());
    return token;
  }
  httplib::Client uploadClient() {
    httplib::Client c = client();
    c.set_default_headers({{"token", uploaderToken()}});
    return c;
  }
  static QJsonObject json(const httplib::Result &res) {
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
  }
  // A connection that says nothing, as a stalled or hostile peer would, from
  // the given address of the loopback network.
  int idleConnection(const char *from = "127.0.0.1") const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &own.sin_addr);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&own), sizeof own) != 0) {
      ::close(fd);
      return -1;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(standin->httpPort());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
      if (fd >= 0) ::close(fd);
      return -1;
    }
    return fd;
  }

  QTemporaryDir dir;
  std::unique_ptr<Standin> standin;
  std::string token;
};

const std::string kRobustnessPath = "/dating/Province/GetProvince";

TEST_F(HostRobustness, ARequestBesideAHundredIdleConnectionsIsAnswered) {
  std::vector<int> idle;
  for (int i = 0; i < 100; ++i) {
    const int fd = idleConnection();
    ASSERT_GE(fd, 0) << "connection " << i;
    idle.push_back(fd);
  }
  // A generous bound: before, this request waited about a minute behind the idle ones.
  auto c = client(5);
  auto res = c.Post(kRobustnessPath, httplib::Params{});
  for (int fd : idle) ::close(fd);
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);
}

TEST_F(HostRobustness, ABurstOfAHundredRequestsLosesNone) {
  std::atomic<int> answered{0};
  std::vector<std::thread> burst;
  for (int i = 0; i < 100; ++i) {
    burst.emplace_back([&] {
      auto c = client(10);
      auto res = c.Post(kRobustnessPath, httplib::Params{});
      if (res && res->status == 200 && res->body.size() > 100) ++answered;
    });
  }
  for (std::thread &t : burst) t.join();
  EXPECT_EQ(answered.load(), 100);
}

// One client keeps more connections than the host has workers, each sending
// its request a little at a time (a header line, or a body byte, every half
// second: never long enough apart for a read to time out). A member's request
// beside them is answered at once: a head that never ends holds no worker,
// and one address holds only its share of them, whatever its requests do.
TEST_F(HostRobustness, OneClientsSlowRequestsLeaveAMembersRequestAnswered) {
  constexpr int kSlowConnections = 300;  // more than the host's 256 workers
  struct Case {
    const char *name;
    const char *from;
    std::string start;
    std::string trickle;
  };
  const Case cases[] = {
      {"heads that never end, from the member's own address", "127.0.0.1",
       "GET " + kRobustnessPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n", "X-Slow: 1\r\n"},
      {"bodies that never end, from another address", "127.0.0.2",
       "POST " + kRobustnessPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
       "Content-Length: 100000\r\n\r\nname=",
       "A"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> slow;
    for (int i = 0; i < kSlowConnections; ++i) {
      const int fd = idleConnection(c.from);
      ASSERT_GE(fd, 0) << "connection " << i;
      slow.push_back(fd);
      ::send(fd, c.start.data(), c.start.size(), MSG_NOSIGNAL);
    }
    std::atomic<bool> answered{false};
    std::thread trickle([&] {
      while (!answered) {
        for (int fd : slow) ::send(fd, c.trickle.data(), c.trickle.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        for (int i = 0; i < 50 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    // Before, this waited until the client gave up, however long that was.
    auto member = client(5);
    auto res = member.Post(kRobustnessPath, httplib::Params{});
    answered = true;
    trickle.join();
    for (int fd : slow) ::close(fd);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
  }
}

// A head has a deadline and a size of its own: one trickled a header line
// every half second is answered 408 and closed (4 s after it began), one
// over 32 KB is answered 431 at once; neither reaches a route.
TEST_F(HostRobustness, AHeadThatNeverEndsOrGrowsTooLongIsAnsweredAndClosed) {
  struct Case {
    const char *name;
    std::string head;
    bool trickled;
    const char *status;
  };
  std::string longHead = "GET " + kRobustnessPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  while (longHead.size() < 40 * 1024) longHead += "X-Long: " + std::string(1000, 'x') + "\r\n";
  const Case cases[] = {
      {"trickled", "GET " + kRobustnessPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n", true, "HTTP/1.1 408"},
      {"too long", longHead, false, "HTTP/1.1 431"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = idleConnection();
    ASSERT_GE(fd, 0);
    ::send(fd, c.head.data(), c.head.size(), MSG_NOSIGNAL);
    std::atomic<bool> closed{false};
    std::thread trickle([&] {
      while (c.trickled && !closed) {
        ::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL | MSG_DONTWAIT);
        for (int i = 0; i < 50 && !closed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    // Until the host closes it; before, a trickled head was read for ever.
    timeval wait{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string answer;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, size_t(n));
    // Closed by the host (a reset when bytes it did not read were left), not timed out here.
    const bool hostClosed = n == 0 || errno == ECONNRESET;
    closed = true;
    trickle.join();
    ::close(fd);
    EXPECT_TRUE(hostClosed) << std::strerror(errno);
    EXPECT_EQ(answer.substr(0, 12), c.status) << answer;
  }
  // The host serves on as before.
  auto member = client(5);
  auto res = member.Post(kRobustnessPath, httplib::Params{});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

// The streaming routes and a body for each, as the app would send it.
struct RobustnessRoute {
  const char *name;
  std::string path;
  std::function<httplib::MultipartFormDataItems(const std::string &png64)> form;
  std::function<bool(const QJsonObject &)> accepted;
};

TEST_F(HostRobustness, MultipartBodiesAreReadOnEveryStreamingRouteAndNoInnerDetailLeaks) {
  const std::string png64 = TestImages::base64Lines(TestImages::pngOf(QImage(30, 20, QImage::Format_RGB32))).toStdString();
  const RobustnessRoute routes[] = {
      {"upload", Standin::imagePrefix() + "home/Upload",
       [](const std::string &p) { return httplib::MultipartFormDataItems{{"imgs", p, "", ""}, {"type", "6", "", ""}}; },
       [](const QJsonObject &o) { return o["Result"].toInt() == 1 && o["path"].toString().endsWith("#30#20,"); }},
      {"face search", Standin::apiPrefix() + "API/FaceShiBie1",
       [](const std::string &p) { return httplib::MultipartFormDataItems{{"img", p, "", ""}}; },
       // Read properly: a real picture, so not the "not a picture" code.
       [](const QJsonObject &o) { return o["Result"].toInt() != -200 && o["Result"].toInt() != -201; }},
      {"card photo", Standin::apiPrefix() + "API/PerfectPersonDataImg",
       [](const std::string &p) {
         return httplib::MultipartFormDataItems{
             {"userName", "18612345674", "", ""}, {"Phone", "18612345674", "", ""}, {"sfzIMG", p, "photo.txt", "text/plain"}};
       },
       // Read properly: the fields arrived, so the answer is about the proof, not a missing member.
       [](const QJsonObject &o) { return o["Message"].toString() == QStringLiteral("无权修改"); }},
  };
  auto c = uploadClient();
  for (const RobustnessRoute &r : routes) {
    SCOPED_TRACE(r.name);
    auto res = c.Post(r.path, r.form(png64));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_FALSE(res->has_header("EXCEPTION_WHAT"));
    EXPECT_TRUE(r.accepted(json(res))) << res->body;

    // A multipart body without its boundary is refused plainly.
    auto broken = c.Post(r.path, "--x\r\n\r\n", "multipart/form-data");
    ASSERT_TRUE(broken);
    EXPECT_NE(broken->status, 500);
    EXPECT_FALSE(broken->has_header("EXCEPTION_WHAT"));
    EXPECT_EQ(broken->body.find("bad_function_call"), std::string::npos);
  }
}

TEST_F(HostRobustness, PicturesLargerThanTheLimitAreRefusedBeforeDecoding) {
  const QImage widest(StandinPicture::kMaxSide, 1, QImage::Format_Mono);
  const QImage tooWide(StandinPicture::kMaxSide + 1, 1, QImage::Format_Mono);
  const QImage tooTall(1, StandinPicture::kMaxSide + 1, QImage::Format_Mono);
  struct Case {
    const QImage *image;
    StandinPicture::Outcome outcome;
  };
  for (const Case &c : {Case{&widest, StandinPicture::Outcome::Ok}, Case{&tooWide, StandinPicture::Outcome::TooLarge},
                        Case{&tooTall, StandinPicture::Outcome::TooLarge}}) {
    QImage out;
    EXPECT_EQ(StandinPicture::decode(TestImages::pngOf(*c.image), "PNG", &out), c.outcome) << c.image->width();
  }
  QImage out;
  EXPECT_EQ(StandinPicture::decode("not a picture", nullptr, &out), StandinPicture::Outcome::NotAPicture);

  // Twenty of them in one small body cost next to nothing now.
  QByteArray imgs;
  for (int i = 0; i < 20; ++i) imgs += (i ? "," : "") + TestImages::base64Lines(TestImages::pngOf(tooWide));
  ASSERT_LT(imgs.size(), 64 * 1024);
  auto c = uploadClient();
  auto res = c.Post(Standin::imagePrefix() + "home/Upload",
                    httplib::Params{{"imgs", imgs.toStdString()}, {"type", "6"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(json(res)["Result"].toInt(), 0);
  EXPECT_EQ(json(res)["Message"].toString(), QStringLiteral("图片过大"));
}

TEST_F(HostRobustness, ABodyDeclaredAboveTheCapIsRefusedUnread) {
  // Only the head is sent: the host must answer from the declared length.
  const std::string session = uploaderToken();
  const int fd = idleConnection();
  ASSERT_GE(fd, 0);
  const std::string head = "POST " + Standin::imagePrefix() +
                           "home/Upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                           "token: " + session + "\r\nContent-Length: 2000000000\r\n\r\nimgs=";
  ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), ssize_t(head.size()));
  timeval wait{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string reply;
  char buf[4096];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
    reply.append(buf, size_t(n));
    if (reply.find("\r\n\r\n") != std::string::npos && reply.find('}') != std::string::npos) break;
  }
  ::close(fd);
  EXPECT_NE(reply.find("\xE5\x9B\xBE\xE7\x89\x87\xE8\xBF\x87\xE5\xA4\xA7"), std::string::npos) << reply;  // 图片过大
}

// A POST with no body and no "Content-Length" (a bare `curl -X POST`) is
// answered for what it is, on a plain route and on a streaming one alike.
TEST_F(HostRobustness, APostWithoutABodyLengthIsAnsweredAsAnEmptyBody) {
  struct Case {
    const char *name;
    std::string path;
    const char *answerHolds;
  };
  const Case cases[] = {{"deliver letters", "/standin/letters/deliver", R"("delivered":0)"},
                        {"card photo", Standin::apiPrefix() + "API/PerfectPersonDataImg", "Result"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = idleConnection();
    ASSERT_GE(fd, 0);
    // Longer than the host's own read timeout: a host that waits for the body answers 400 first.
    timeval wait{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const std::string request = "POST " + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), 0), ssize_t(request.size()));
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, size_t(n));
    ::close(fd);
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << answer;
    EXPECT_NE(answer.find(c.answerHolds), std::string::npos) << answer;
  }
}

}  // namespace
