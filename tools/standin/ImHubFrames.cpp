// Incoming WebSocket frames of the messaging host, read here rather than by
// QWebSocket: it takes unmasked frames from clients, and the WebSocket
// standard (RFC 6455, 5.1) has a server close such a connection. QWebSocket
// still makes the handshake and writes every outgoing frame.
#include "ImHub.h"
#include <QStringDecoder>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtEndian>
#include <poll.h>
#include <algorithm>
#include <utility>

namespace {
#ifndef POLLRDHUP
#define POLLRDHUP 0  // where the system has none, a reset still reads as POLLHUP or POLLERR
#endif
constexpr int kOpContinuation = 0x0, kOpText = 0x1, kOpBinary = 0x2, kOpClose = 0x8, kOpPing = 0x9, kOpPong = 0xA;
// Messages handled at a turn of the host's loop, and of them from one
// connection: what the links sent at once waits for the next turns, taking
// turns link by link, so the timers and the writes out go on between (a burst
// of thousands from 200 links held all of them for seconds).
constexpr int kMessagesPerTurn = 32;
constexpr int kMessagesPerLinkTurn = 8;
}  // namespace

bool ImHub::canAnswer(QWebSocket *socket) const {
  auto it = readers_.constFind(socket);
  if (it == readers_.constEnd() || it->closed || !it->tcp || it->tcp->state() != QAbstractSocket::ConnectedState)
    return false;
  const qintptr fd = it->tcp->socketDescriptor();
  if (fd < 0) return false;
  // The system hands over what it holds before it reports a reset or the
  // peer's end: asked without waiting and without taking the error, so Qt
  // still sees it.
  pollfd link{int(fd), POLLRDHUP, 0};
  if (::poll(&link, 1, 0) < 0) return true;  // cannot tell: as before
  return !(link.revents & (POLLERR | POLLHUP | POLLRDHUP | POLLNVAL));
}

void ImHub::refuseFrames(QWebSocket *socket, QWebSocketProtocol::CloseCode code, const QString &why) {
  auto it = readers_.find(socket);
  if (it == readers_.end() || it->closed) return;
  it->closed = true;
  it->tcp->disconnect(this);
  socket->close(code, why);
}

void ImHub::queueReading(QWebSocket *socket) {
  auto it = readers_.find(socket);
  if (it == readers_.end() || it->queued) return;
  it->queued = true;
  readQueue_.push_back(socket);
  if (std::exchange(readPosted_, true)) return;
  // The bytes are in the socket's buffer already: no readyRead comes for them.
  QMetaObject::invokeMethod(this, [this]() { readSome(); }, Qt::QueuedConnection);
}

void ImHub::readSome() {
  readPosted_ = false;
  int budget = kMessagesPerTurn;
  while (budget > 0 && !readQueue_.empty()) {
    QWebSocket *socket = readQueue_.front();
    readQueue_.pop_front();
    auto it = readers_.find(socket);
    if (it == readers_.end()) continue;
    it->queued = false;
    const int share = std::min(budget, kMessagesPerLinkTurn);
    const int handled = readFrames(socket, share);
    budget -= handled;
    if (handled == share) queueReading(socket);  // more may wait: behind the others
  }
  if (readQueue_.empty() || std::exchange(readPosted_, true)) return;
  QMetaObject::invokeMethod(this, [this]() { readSome(); }, Qt::QueuedConnection);
}

int ImHub::readFrames(QWebSocket *socket, int most) {
  int handled = 0;
  const auto refuse = [&](QWebSocketProtocol::CloseCode code, const QString &why) {
    refuseFrames(socket, code, why);
    return handled;
  };
  for (;;) {
    auto it = readers_.find(socket);
    if (it == readers_.end() || it->closed) return handled;
    QTcpSocket *tcp = it->tcp;
    const qint64 available = tcp->bytesAvailable();
    if (available < 2 || handled == most) return handled;
    const QByteArray head = tcp->peek(14);
    const auto b0 = quint8(head[0]), b1 = quint8(head[1]);
    const bool fin = b0 & 0x80;
    const int opcode = b0 & 0x0F;
    if (b0 & 0x70) return refuse(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("reserved bits"));
    if (!(b1 & 0x80)) return refuse(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("unmasked frame"));
    quint64 length = b1 & 0x7F;
    int headLength = 2;
    if (length == 126) {
      if (head.size() < 4) return handled;
      length = qFromBigEndian<quint16>(head.constData() + 2);
      headLength = 4;
    } else if (length == 127) {
      if (head.size() < 10) return handled;
      length = qFromBigEndian<quint64>(head.constData() + 2);
      headLength = 10;
    }
    headLength += 4;  // the mask
    const bool control = opcode >= 0x8;
    if (control && (!fin || length > 125))
      return refuse(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("bad control frame"));
    if (!control && opcode != kOpContinuation && opcode != kOpText && opcode != kOpBinary)
      return refuse(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("reserved opcode"));
    if (opcode >= 0xB) return refuse(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("reserved opcode"));
    if (length > quint64(kMaxFrameBytes) || quint64(it->message.size()) + length > quint64(kMaxFrameBytes))
      return refuse(QWebSocketProtocol::CloseCodeTooMuchData, QStringLiteral("message too large"));
    if (available < headLength + qint64(length)) return handled;  // the rest of the frame is on its way

    const QByteArray frame = tcp->read(headLength + qint64(length));
    const char *mask = frame.constData() + headLength - 4;
    QByteArray payload = frame.mid(headLength);
    for (qsizetype i = 0; i < payload.size(); ++i) payload[i] = char(payload[i] ^ mask[i % 4]);

    if (control) {
      if (opcode == kOpClose) return refuse(QWebSocketProtocol::CloseCodeNormal, QString());
      if (opcode == kOpPing) {
        QByteArray pong;
        pong.append(char(0x80 | kOpPong)).append(char(payload.size())).append(payload);
        tcp->write(pong);
      }
      continue;  // a pong needs nothing
    }
    if (opcode == kOpContinuation) {
      if (it->opcode == 0)
        return refuse(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("stray continuation"));
    } else {
      if (it->opcode != 0)
        return refuse(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("unfinished message"));
      it->opcode = opcode;
    }
    it->message += payload;
    if (!fin) continue;
    const int kind = it->opcode;
    const QByteArray message = std::exchange(it->message, QByteArray());
    it->opcode = 0;
    ++handled;
    if (kind == kOpText) {
      QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      const QString text = utf8(message);
      if (utf8.hasError()) return refuse(QWebSocketProtocol::CloseCodeWrongDatatype, QStringLiteral("not UTF-8"));
      handleText(socket, text);
    } else {
      handleMedia(socket, message);
    }
  }
}
