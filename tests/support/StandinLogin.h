#pragma once
// A login coded as the app codes it: the key is cut from the phone and the
// random "cct" text, the vector is the key reversed; and sent as the app
// sends it, from any loopback address.
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "SecurityUtil.h"
#include "Standin.h"

namespace standinlogin {

const QString kCct = QStringLiteral("-5278394017612345678");

inline QString reversedText(const QString &s) {
  QString out;
  for (auto it = s.crbegin(); it != s.crend(); ++it) out.append(*it);
  return out;
}

// The client's key rule: phone[4,4) + random[start,8) + phone[7,4).
inline QString clientKey(const QString &phone, const QString &random, int start) {
  return phone.mid(4, 4) + random.mid(start, 8) + phone.mid(7, 4);
}

// The "Password" field: phone and password coded with the key cut at bt.
inline std::optional<QString> codedPassword(const QString &phone, const QString &password, int bt) {
  const QString key = clientKey(phone, kCct, bt);
  return SecurityUtil::encryptAESData(phone + password, key, reversedText(key));
}

// A POST of an encoded form to the API host, from the given loopback address
// (all of 127.0.0.0/8 reaches the host, each /24 a block of its own), on a
// connection of its own, with the extra header lines given ("name: value\r\n"
// each): the whole reply as it came, empty when none did.
inline std::string postFrom(quint16 port, const char *from, const std::string &path, const std::string &headerLines,
                            const std::string &body) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return {};
  sockaddr_in own{};
  own.sin_family = AF_INET;
  ::inet_pton(AF_INET, from, &own.sin_addr);
  sockaddr_in host{};
  host.sin_family = AF_INET;
  host.sin_port = htons(port);
  host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const timeval wait{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  const std::string request = "POST " + Standin::apiPrefix() + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                              "Content-Type: application/x-www-form-urlencoded\r\nConnection: close\r\n" + headerLines +
                              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  std::string reply;
  if (::bind(fd, reinterpret_cast<sockaddr *>(&own), sizeof own) == 0 &&
      ::connect(fd, reinterpret_cast<sockaddr *>(&host), sizeof host) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, size_t(n));
  }
  ::close(fd);
  return reply;
}

// The JSON body of a reply postFrom got; empty when there was none.
inline QJsonObject replyBody(const std::string &reply) {
  const size_t bodyAt = reply.find("\r\n\r\n");
  if (bodyAt == std::string::npos) return {};
  return QJsonDocument::fromJson(QByteArray::fromStdString(reply.substr(bodyAt + 4))).object();
}

// A sign-in as the app sends it, from the given loopback address: the
// reply's "Result" (0 when none came) and, for a good one, its token.
struct LoginAnswer {
  int result = 0;
  QString token;
};
inline LoginAnswer loginFrom(quint16 port, const char *from, const QString &phone, const QString &password) {
  LoginAnswer answer;
  const int bt = 3;
  const std::optional<QString> coded = codedPassword(phone, password, bt);
  if (!coded) return answer;
  const std::string body = "UserName=" + phone.toStdString() + "&Password=" +
                           QUrl::toPercentEncoding(*coded).toStdString() + "&RememberMe=false";
  const std::string reply = postFrom(port, from, "Account/App_Login1",
                                     "pu: " + phone.toStdString() + "\r\ncct: " + kCct.toStdString() + "\r\nbt: " +
                                         std::to_string(bt) + "\r\nat: " + std::to_string(bt + 8) + "\r\npl: " +
                                         std::to_string(password.size()) + "\r\ntoken:  \r\n",
                                     body);
  const size_t bodyAt = reply.find("\r\n\r\n");
  if (bodyAt == std::string::npos) return answer;
  answer.result = replyBody(reply).value("Result").toInt();
  // The token header, as the host writes it.
  const size_t at = reply.find("\r\nToken: ");
  if (at != std::string::npos && at < bodyAt) {
    const size_t tokenAt = at + 9;
    answer.token = QString::fromStdString(reply.substr(tokenAt, reply.find("\r\n", tokenAt) - tokenAt));
  }
  return answer;
}

}  // namespace standinlogin
