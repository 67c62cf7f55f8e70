#include "HostUploads.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "Standin.h"

namespace hostuploads {

using Clock = std::chrono::steady_clock;

std::string pictureField(size_t bytes) {
  // About 4.6 bytes a pixel once encoded; a little more each try.
  for (int side = int(std::sqrt(double(bytes) / 4.8));; side += side / 50 + 1) {
    QImage noise(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
      auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
      for (int x = 0; x < side; ++x) line[x] = QRandomGenerator::global()->generate() | 0xff000000u;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    const QByteArray b64 = png.toBase64();
    QByteArray lines;
    for (qsizetype i = 0; i < b64.size(); i += 64) lines += (i ? "\r\n" : "") + b64.mid(i, 64);
    const std::string field = QUrl::toPercentEncoding(QString::fromLatin1(lines)).toStdString();
    if (field.size() >= bytes) return field;
  }
}

namespace {

std::string outcomeOf(const std::string &answer, bool reset) {
  if (answer.empty()) return reset ? "reset" : "closed";
  if (answer.rfind("HTTP/1.1 200", 0) == 0) {
    const size_t body = answer.find("\r\n\r\n");
    const QJsonObject reply =
        QJsonDocument::fromJson(QByteArray::fromStdString(answer.substr(body == std::string::npos ? 0 : body + 4)))
            .object();
    if (reply["Result"].toInt() == 1) return "kept";
    return "refused (" + std::to_string(reply["Result"].toInt()) + " \"" + reply["Message"].toString().toStdString() +
           "\")";
  }
  return answer.substr(9, 3);
}

}  // namespace

std::vector<Outcome> together(std::uint16_t port, const std::string &token, const std::string &field, int count,
                              size_t bytesPerSecond, int timeoutSeconds) {
  const std::string body = "type=6&imgs=" + field;
  const std::string request = "POST " + Standin::imagePrefix() +
                              "home/Upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                              "application/x-www-form-urlencoded\r\nConnection: close\r\ntoken: " +
                              token + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  struct Upload {
    int fd = -1;
    size_t sent = 0;
    std::string answer;
    bool finished = false;
    Outcome outcome;
  };
  std::vector<Upload> uploads(static_cast<size_t>(count));
  const auto start = Clock::now();
  for (Upload &u : uploads) {
    u.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in host{};
    host.sin_family = AF_INET;
    host.sin_port = htons(port);
    host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (u.fd < 0 || ::connect(u.fd, reinterpret_cast<sockaddr *>(&host), sizeof host) != 0) {
      u.finished = true;
      u.outcome = {"not connected", 0};
    }
  }
  const double each = bytesPerSecond ? double(bytesPerSecond) / count : 1e12;
  const double sendSeconds = double(request.size()) / each;
  const auto giveUp = start + std::chrono::milliseconds(int64_t((sendSeconds * 2 + timeoutSeconds) * 1000));
  size_t left = size_t(std::count_if(uploads.begin(), uploads.end(), [](const Upload &u) { return !u.finished; }));
  while (left > 0 && Clock::now() < giveUp) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    for (Upload &u : uploads) {
      if (u.finished) continue;
      const size_t due = std::min(request.size(), size_t(each * elapsed));
      while (u.sent < due) {
        const ssize_t n = ::send(u.fd, request.data() + u.sent, due - u.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) break;  // full for now, or closed: the answer says which
        u.sent += size_t(n);
      }
      char buffer[4096];
      ssize_t n;
      while ((n = ::recv(u.fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) u.answer.append(buffer, size_t(n));
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        u.finished = true;
        u.outcome = {outcomeOf(u.answer, n < 0 && errno == ECONNRESET),
                     std::chrono::duration<double>(Clock::now() - start).count()};
        --left;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::vector<Outcome> outcomes;
  for (Upload &u : uploads) {
    if (!u.finished) u.outcome = {"unanswered", std::chrono::duration<double>(Clock::now() - start).count()};
    if (u.fd >= 0) ::close(u.fd);
    outcomes.push_back(u.outcome);
  }
  return outcomes;
}


}  // namespace hostuploads
