#pragma once
// A stand-in whose HTTP host is reached from many addresses of the loopback
// network (127.0.0.0/8 all reaches it, and one client may use as many of its
// addresses as it likes), with raw connections, a member's client from
// 127.0.0.1, and waits for what the host then holds.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <functional>
#include <httplib.h>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Standin.h"
#include "StandinToken.h"
#include "TestImages.h"

inline const std::string kHostConnectionsPath = "/dating/Province/GetProvince";

// A request whose head is whole and whose body has only begun.
inline std::string hostConnectionsBodyStart(size_t declared, size_t sent) {
  return "POST " + kHostConnectionsPath +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(declared) + "\r\n\r\nname=" + std::string(sent > 5 ? sent - 5 : 0, 'A');
}

// Waits for a lasting state, as long as a loaded machine may take to reach it.
inline bool hostConnectionsAwait(const std::function<bool()> &holds,
                                 std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

struct HostConnectionsAnswer {
  std::string bytes;
  bool closed = false;  // by the host, not timed out here
};

// What the host says until it closes the connection (or `limit` passes).
inline HostConnectionsAnswer hostConnectionsReadToEnd(int fd, std::chrono::seconds limit = std::chrono::seconds(20)) {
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
inline bool hostConnectionsClosed(int fd) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) continue;
    return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
  }
}

class HostConnectionsFixture : public ::testing::Test {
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

  // A picture field as the app uploads it: a PNG of noise (it does not
  // shrink), Base64 in lines, at least `bytes` long once percent-encoded.
  static std::string pictureField(size_t bytes) {
    // About 4.6 bytes a pixel once encoded; a little more each try.
    int side = int(std::sqrt(double(bytes) / 4.8));
    for (;;) {
      QImage noise(side, side, QImage::Format_RGB32);
      auto *random = QRandomGenerator::global();
      for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) line[x] = random->generate() | 0xff000000u;
      }
      const std::string field = QUrl::toPercentEncoding(TestImages::base64Lines(TestImages::pngOf(noise))).toStdString();
      if (field.size() >= bytes) return field;
      side += side / 50 + 1;
    }
  }

  // The whole upload request as the app sends it to the image host, closing
  // the connection once answered.
  static std::string uploadRequest(const std::string &token, const std::string &field) {
    const std::string body = "type=6&imgs=" + field;
    return "POST " + Standin::imagePrefix() +
           "home/Upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Connection: close\r\ntoken: " +
           token + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  // Whether the host answered an upload by keeping the picture.
  static bool uploadKept(const HostConnectionsAnswer &answer) {
    const size_t body = answer.bytes.find("\r\n\r\n");
    if (answer.bytes.rfind("HTTP/1.1 200", 0) != 0 || body == std::string::npos) return false;
    const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(answer.bytes.substr(body + 4))).object();
    return reply["Result"].toInt() == 1;
  }

  // Sends each request on its connection, all together, as a link of
  // `bytesPerSecond` shared among them would carry them (a late turn of this
  // thread is made up at once, as a link's buffer would), then reads each
  // answer. A connection the host closes takes no more.
  static std::vector<HostConnectionsAnswer> sendPaced(const std::vector<int> &fds,
                                                      const std::vector<std::string> &requests,
                                                      size_t bytesPerSecond) {
    const double each = double(bytesPerSecond) / double(fds.size());
    std::vector<size_t> sent(fds.size(), 0);
    std::vector<bool> done(fds.size(), false);
    const auto begin = std::chrono::steady_clock::now();
    for (size_t left = fds.size(); left > 0;) {
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      for (size_t i = 0; i < fds.size(); ++i) {
        if (done[i]) continue;
        const size_t due = std::min(requests[i].size(), size_t(each * elapsed));
        while (sent[i] < due) {
          const ssize_t n = ::send(fds[i], requests[i].data() + sent[i], due - sent[i], MSG_NOSIGNAL | MSG_DONTWAIT);
          if (n > 0) {
            sent[i] += size_t(n);
            continue;
          }
          if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
          done[i] = true;  // closed by the host
          break;
        }
        if (!done[i] && sent[i] == requests[i].size()) done[i] = true;
        if (done[i]) --left;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<HostConnectionsAnswer> answers;
    for (int fd : fds) answers.push_back(hostConnectionsReadToEnd(fd, std::chrono::seconds(60)));
    return answers;
  }

  QTemporaryDir dir;
  std::unique_ptr<Standin> standin;
  std::vector<int> opened;
};

