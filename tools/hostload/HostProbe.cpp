#include "HostProbe.h"

#include "BuildConfig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace hostprobe {

namespace {
bool sendAll(int fd, const std::string &bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += size_t(n);
  }
  return true;
}

bool readExactly(int fd, char *into, size_t size) {
  for (size_t at = 0; at < size;) {
    const ssize_t n = ::recv(fd, into + at, size - at, 0);
    if (n <= 0) return false;
    at += size_t(n);
  }
  return true;
}
}  // namespace

int connectFrom(std::uint16_t port, const std::string &from, int timeoutMs) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  sockaddr_in own{};
  own.sin_family = AF_INET;
  ::inet_pton(AF_INET, from.c_str(), &own.sin_addr);
  sockaddr_in host{};
  host.sin_family = AF_INET;
  host.sin_port = htons(port);
  host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&own), sizeof own) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr *>(&host), sizeof host) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool handshake(int fd) {
  const std::string hello = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  if (!sendAll(fd, hello)) return false;
  // Byte by byte: what follows the answer's head is the host's first frame.
  std::string answer;
  char c;
  while (answer.size() < 4096 && answer.find("\r\n\r\n") == std::string::npos) {
    if (::recv(fd, &c, 1, 0) != 1) return false;
    answer += c;
  }
  return answer.rfind("HTTP/1.1 101", 0) == 0;
}

std::string frame(int opcode, const std::string &payload, bool fin) {
  static thread_local std::mt19937 random{std::random_device{}()};
  std::string out(1, char((fin ? 0x80 : 0) | opcode));
  if (payload.size() < 126) {
    out += char(0x80 | payload.size());
  } else if (payload.size() < 65536) {
    out += char(0x80 | 126);
    out += char((payload.size() >> 8) & 0xFF);
    out += char(payload.size() & 0xFF);
  } else {
    out += char(0x80 | 127);
    for (int shift = 56; shift >= 0; shift -= 8) out += char((std::uint64_t(payload.size()) >> shift) & 0xFF);
  }
  char mask[4];
  for (char &m : mask) m = char(random());
  out.append(mask, 4);
  for (size_t i = 0; i < payload.size(); ++i) out += char(payload[i] ^ mask[i % 4]);
  return out;
}

bool sendText(int fd, const std::string &text) { return text.size() < 65536 && sendAll(fd, frame(0x1, text)); }

std::optional<std::string> readText(int fd) {
  std::string message;  // a text cut into frames so far
  bool text = false;
  for (;;) {
    unsigned char head[2];
    if (!readExactly(fd, reinterpret_cast<char *>(head), 2)) return std::nullopt;
    std::uint64_t length = head[1] & 0x7F;
    if (length >= 126) {
      unsigned char more[8];
      const size_t n = length == 126 ? 2 : 8;
      if (!readExactly(fd, reinterpret_cast<char *>(more), n)) return std::nullopt;
      length = 0;
      for (size_t i = 0; i < n; ++i) length = length << 8 | more[i];
    }
    if (length > 64u * 1024 * 1024) return std::nullopt;
    std::string payload(size_t(length), '\0');
    if (length && !readExactly(fd, payload.data(), payload.size())) return std::nullopt;
    const int opcode = head[0] & 0x0F;
    const bool fin = head[0] & 0x80;
    if (opcode == 0x8) return std::nullopt;  // closed
    if (opcode >= 0x8) continue;             // pings and pongs
    if (opcode != 0x0) {
      text = opcode == 0x1;
      message.clear();
    }
    message += payload;
    if (fin && text) return message;
  }
}

bool signIn(int fd, const std::string &account, const std::string &token) {
  const QJsonObject login{{"op", "login"},
                          {"seq", 1},
                          {"account", QString::fromStdString(account)},
                          {"password", QString::fromUtf8(BuildConfig::kImPassword)},
                          {"appKey", QString::fromUtf8(BuildConfig::kImAppKey)},
                          {"token", QString::fromStdString(token)}};
  if (!sendText(fd, QJsonDocument(login).toJson(QJsonDocument::Compact).toStdString())) return false;
  while (const std::optional<std::string> text = readText(fd)) {
    const QJsonObject frame = QJsonDocument::fromJson(QByteArray::fromStdString(*text)).object();
    if (frame.value("op") == "reply" && frame.value("seq").toInt() == 1) return frame.value("ok").toBool();
  }
  return false;
}

}  // namespace hostprobe
