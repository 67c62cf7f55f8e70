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
#include <optional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "HostAccounts.h"
#include "HostProbe.h"
#include "Standin.h"
#include <httplib.h>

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

int messagingLink(std::uint16_t wsPort, const std::string &account, const std::string &token, int timeoutSeconds) {
  const int fd = hostprobe::connectFrom(wsPort, "127.0.0.1", timeoutSeconds * 1000);
  if (fd < 0) return -1;
  if (hostprobe::handshake(fd) && hostprobe::signIn(fd, account, token)) return fd;
  ::close(fd);
  return -1;
}

namespace {

int ticketSeq = 100;

// The reply to the frame sent with `seq`; empty when none came.
QJsonObject replyOn(int link, int seq) {
  while (const std::optional<std::string> text = hostprobe::readText(link)) {
    const QJsonObject frame = QJsonDocument::fromJson(QByteArray::fromStdString(*text)).object();
    if (frame.value("op") == "reply" && frame.value("seq").toInt() == seq) return frame;
  }
  return {};
}

QJsonObject requestOn(int link, QJsonObject frame) {
  const int seq = ++ticketSeq;
  frame.insert("seq", seq);
  if (!hostprobe::sendText(link, QJsonDocument(frame).toJson(QJsonDocument::Compact).toStdString())) return {};
  return replyOn(link, seq);
}

// The path of a ticket's upload URL.
std::string ticketPath(const QJsonObject &reply) {
  const std::string url = reply.value("uploadUrl").toString().toStdString();
  const size_t at = url.find("/im/upload/");
  return at == std::string::npos ? std::string() : url.substr(at);
}

}  // namespace

TicketFlood ticketFlood(std::uint16_t port, int link, int count, size_t bytes, int timeoutSeconds) {
  TicketFlood flood;
  auto start = Clock::now();
  const int first = ticketSeq + 1;
  for (int i = 0; i < count; ++i) {
    const QJsonObject frame{{"op", "upload"}, {"seq", ++ticketSeq}, {"bytes", double(bytes)}};
    if (!hostprobe::sendText(link, QJsonDocument(frame).toJson(QJsonDocument::Compact).toStdString())) break;
  }
  std::vector<std::string> paths;
  for (int seq = first; seq <= ticketSeq; ++seq) {
    const std::string path = ticketPath(replyOn(link, seq));
    if (!path.empty()) paths.push_back(path);
  }
  flood.given = int(paths.size());
  flood.askSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  const std::string body(bytes, 'x');
  start = Clock::now();
  for (const std::string &path : paths) {
    auto res = hostaccounts::localClient(port, timeoutSeconds).Post(path, body, "application/octet-stream");
    flood.stored += res && res->status == 200 ? 1 : 0;
  }
  flood.uploadSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  return flood;
}

Outcome attachment(std::uint16_t port, int link, const std::string &to, size_t bytes, int kind, int timeoutSeconds) {
  const auto start = Clock::now();
  const auto after = [&](const std::string &what) {
    return Outcome{what, std::chrono::duration<double>(Clock::now() - start).count()};
  };
  const std::string path = ticketPath(requestOn(link, {{"op", "upload"}, {"bytes", double(bytes)}}));
  if (path.empty()) return after("no ticket");
  auto res = hostaccounts::localClient(port, timeoutSeconds).Post(path, std::string(bytes, 'v'), "application/octet-stream");
  if (!res || res->status != 200) return after(res ? "upload " + std::to_string(res->status) : "upload unanswered");
  const QString url = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("url").toString();
  QJsonObject body{{"kind", kind}, {"url", url}, {"bytes", double(bytes)}};
  if (kind == 5) body.insert("duration", 6);
  const QJsonObject reply = requestOn(link, {{"op", "msg"},
                                           {"id", QStringLiteral("hostload-%1").arg(ticketSeq)},
                                           {"to", QString::fromStdString(to)},
                                           {"chatType", 0},
                                           {"body", body},
                                           {"ext", QJsonObject{}}});
  if (!reply.value("ok").toBool()) return after("message refused (" + reply.value("code").toString().toStdString() + ")");
  return after("kept");
}

}  // namespace hostuploads
