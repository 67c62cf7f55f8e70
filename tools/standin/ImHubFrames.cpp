// Incoming WebSocket frames of the messaging host, read here rather than by
// QWebSocket: it takes unmasked frames from clients, and the WebSocket
// standard (RFC 6455, 5.1) has a server close such a connection. QWebSocket
// still makes the handshake and writes every outgoing frame.
#include "ImHub.h"
#include <QPointer>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QtEndian>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <algorithm>
#include <optional>
#include <utility>

namespace {
#ifndef POLLRDHUP
#define POLLRDHUP 0  // where the system has none, a reset still reads as POLLHUP or POLLERR
#endif
constexpr int kOpContinuation = 0x0, kOpText = 0x1, kOpBinary = 0x2, kOpClose = 0x8, kOpPing = 0x9, kOpPong = 0xA;
// A link closed for unread replies takes what it holds and the close; one
// that takes nothing of it for this long is reset.
constexpr int kImHubUnreadStallMs = 2000;
}  // namespace

// What a link reads at a turn of the host's loop, and all links at one turn:
// what they sent at once waits for the next turns, taking turns link by link,
// so the timers and the writes out go on between (a burst of thousands from
// 200 links held all of them for seconds). Every frame counts: a link that
// sends pings or pieces of a message uses its turn as one that sends
// messages does (uncounted, one link's pings held every member's messages
// for seconds).
const ImHub::Allowance ImHub::kLinkTurn{8, 32, 64 * 1024};
const ImHub::Allowance ImHub::kLoopTurn{32, 256, 256 * 1024};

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

ImHub::TurnBatch::TurnBatch(ImHub &hub, bool mayGoOn) : hub_(hub), mayGoOn_(mayGoOn) {
  if (hub_.turnDepth_++ > 0 || hub_.batchOpen_) return;
  hub_.hubStore_.openBatch();
  hub_.batchOpen_ = true;
  hub_.batchSince_.start();
}

ImHub::TurnBatch::~TurnBatch() {
  if (--hub_.turnDepth_ > 0) return;
  // While links wait to be read, the next turn writes on in the same
  // transaction for a few milliseconds: each commit rewrites the pages its
  // rows touched (a group's members' queues, their pairs' counts).
  const bool more = !hub_.freshReads_.empty() || !hub_.busyReads_.empty();
  if (mayGoOn_ && more && hub_.batchSince_.elapsed() < kBatchMs) return;
  hub_.settle();
}

void ImHub::settle() {
  const bool stored = hubStore_.commitBatch();
  batchOpen_ = turnDepth_ > 0;
  if (batchOpen_) {
    hubStore_.openBatch();
    batchSince_.start();
  }
  std::vector<Waiting> waiting;
  waiting.swap(waiting_);
  if (!stored) {
    // Nothing the turn wrote was kept, so nothing it answered or delivered
    // goes out: its links are closed (at the next turn), and their apps send
    // again what was not answered and sign in again for what is queued.
    QSet<QWebSocket *> links;
    for (const Waiting &w : waiting)
      if (w.socket) links.insert(w.socket);
    for (QWebSocket *link : std::as_const(links)) {
      auto it = readers_.find(link);
      if (it == readers_.end() || it->closed) continue;
      it->closed = true;
      it->tcp->disconnect(this);
      QMetaObject::invokeMethod(
          this, [this, l = QPointer<QWebSocket>(link)]() { if (l) closeConnection(connectionOf(l)); },
          Qt::QueuedConnection);
    }
    return;
  }
  for (const Waiting &w : waiting) {
    if (w.action) {
      w.action();
      continue;
    }
    // A link closed meanwhile takes nothing more.
    if (!w.socket || !sessions_.contains(w.socket)) continue;
    if (w.binary.isNull()) w.socket->sendTextMessage(w.text);
    else w.socket->sendBinaryMessage(w.binary);
    checkUnsent(w.socket);
  }
}

void ImHub::afterCommit(std::function<void()> action) {
  if (batchOpen_) return waiting_.push_back({nullptr, {}, {}, std::move(action)});
  action();
}

void ImHub::writeText(QWebSocket *socket, const QString &text) {
  // A sender is answered, and a recipient told, only once what the turn
  // stored is committed: a kill loses nothing that was answered.
  if (batchOpen_) return waiting_.push_back({socket, text, {}, {}});
  socket->sendTextMessage(text);
  checkUnsent(socket);
}

void ImHub::refuseFrames(QWebSocket *socket, QWebSocketProtocol::CloseCode code, const QString &why) {
  if (batchOpen_) settle();  // what waits for it goes before the close
  auto it = readers_.find(socket);
  if (it == readers_.end() || it->closed) return;
  it->closed = true;
  it->tcp->disconnect(this);
  socket->close(code, why);
}

void ImHub::queueReading(QWebSocket *socket, bool busy) {
  auto it = readers_.find(socket);
  if (it == readers_.end() || it->queued) return;
  it->queued = true;
  (busy ? busyReads_ : freshReads_).push_back(socket);
  if (std::exchange(readPosted_, true)) return;
  // The bytes are in the socket's buffer already: no readyRead comes for them.
  QMetaObject::invokeMethod(this, [this]() { readSome(); }, Qt::QueuedConnection);
}

void ImHub::readSome() {
  readPosted_ = false;
  // The store's log past its bound: nothing more is written until its worker
  // has copied it back, so that the log starts over; the loop turns meanwhile
  // (writes out, timers). One pass at most before a turn reads.
  if (awaitingLog_) return;
  if (!std::exchange(logWaited_, false) && !logPassRunning_ && hubStore_.logBeyondBound()) {
    if (batchOpen_) settle();  // what waits goes out, and the worker can copy all of it
    awaitingLog_ = logPassRunning_ = true;
    readPosted_ = true;  // the worker's answer, or the wait's end, reads on
    hubStore_.catchUpLog([this]() {
      QMetaObject::invokeMethod(
          this,
          [this]() {
            logPassRunning_ = false;
            endLogWait();
          },
          Qt::QueuedConnection);
    });
    QTimer::singleShot(kLogWaitMs, this, [this, wait = ++logWaits_]() {
      if (wait == logWaits_) endLogWait();
    });
    return;
  }
  // What the turn brings is written in one transaction, with the next turns'
  // for a few milliseconds while links wait.
  TurnBatch turn(*this, true);
  Allowance loop = kLoopTurn;
  bool tookFresh = false;
  while (!loop.spent() && (!freshReads_.empty() || !busyReads_.empty())) {
    // A link heard after a quiet spell (a member's message) is read at the
    // next turn, whatever the number of busy ones; the two take turns, so
    // neither kind waits on the other. A quiet link that had nothing whole
    // to read (a new link, a frame not all here) takes no turn from the busy
    // ones: a thousand handshakes made at once held a member's sign-in for
    // seconds behind a flood, one busy share for each.
    const bool fresh = !freshReads_.empty() && (busyReads_.empty() || !tookFresh);
    std::deque<QWebSocket *> &queue = fresh ? freshReads_ : busyReads_;
    QWebSocket *socket = queue.front();
    queue.pop_front();
    auto it = readers_.find(socket);
    if (it == readers_.end()) continue;
    it->queued = false;
    const Allowance share{std::min(loop.messages, kLinkTurn.messages), std::min(loop.others, kLinkTurn.others),
                          std::min(loop.bytes, kLinkTurn.bytes)};
    Allowance left = share;
    const bool spent = readFrames(socket, &left);
    loop.messages -= share.messages - left.messages;
    loop.others -= share.others - left.others;
    loop.bytes -= share.bytes - left.bytes;
    tookFresh = fresh && left.bytes != share.bytes;
    if (spent) queueReading(socket, true);  // more may wait: behind the others
  }
  if ((freshReads_.empty() && busyReads_.empty()) || std::exchange(readPosted_, true)) return;
  QMetaObject::invokeMethod(this, [this]() { readSome(); }, Qt::QueuedConnection);
}

void ImHub::endLogWait() {
  if (!std::exchange(awaitingLog_, false)) return;
  logWaited_ = true;
  readSome();
}

bool ImHub::readFrames(QWebSocket *socket, Allowance *left) {
  // One pong for the pings of a turn, the latest's (RFC 6455, 5.5.3).
  std::optional<QByteArray> ping;
  bool spent = false;
  const auto refuse = [&](QWebSocketProtocol::CloseCode code, const QString &why) {
    refuseFrames(socket, code, why);
    return false;
  };
  // Bytes the frame at the front needs, when they are not all here yet.
  qint64 awaited = 0;
  for (;;) {
    auto it = readers_.find(socket);
    if (it == readers_.end() || it->closed) break;
    QTcpSocket *tcp = it->tcp;
    const qint64 available = tcp->bytesAvailable();
    if (available < 2) {
      awaited = available > 0 ? 2 : 0;
      break;
    }
    if (left && left->spent()) {
      spent = true;
      break;
    }
    const QByteArray head = tcp->peek(14);
    const auto b0 = quint8(head[0]), b1 = quint8(head[1]);
    const bool fin = b0 & 0x80;
    const int opcode = b0 & 0x0F;
    if (b0 & 0x70) return refuse(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("reserved bits"));
    if (!(b1 & 0x80)) return refuse(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("unmasked frame"));
    quint64 length = b1 & 0x7F;
    int headLength = 2;
    if (length == 126) {
      if (head.size() < 4) {
        awaited = 4;
        break;
      }
      length = qFromBigEndian<quint16>(head.constData() + 2);
      headLength = 4;
    } else if (length == 127) {
      if (head.size() < 10) {
        awaited = 10;
        break;
      }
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
    const qint64 size = headLength + qint64(length);
    if (available < size) {
      awaited = size;
      break;
    }

    const QByteArray frame = tcp->read(size);
    // Back to the bound once a longer frame is in (the next one cut short sets it anew).
    if (tcp->readBufferSize() > kReadAheadBytes) tcp->setReadBufferSize(kReadAheadBytes);
    const char *mask = frame.constData() + headLength - 4;
    QByteArray payload = frame.mid(headLength);
    for (qsizetype i = 0; i < payload.size(); ++i) payload[i] = char(payload[i] ^ mask[i % 4]);
    if (left) {
      left->bytes -= size;
      if (control || !fin) --left->others;
      else --left->messages;
    }

    if (control) {
      if (opcode == kOpClose) return refuse(QWebSocketProtocol::CloseCodeNormal, QString());
      if (opcode == kOpPing) ping = payload;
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
    if (kind == kOpText) {
      QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      const QString text = utf8(message);
      if (utf8.hasError()) return refuse(QWebSocketProtocol::CloseCodeWrongDatatype, QStringLiteral("not UTF-8"));
      frameRows_ = 1;
      handleText(socket, text);
      // A receipt of 200 ids or a text to a group of 500 is a turn's work:
      // 32 such frames in one turn would write 6,400 rows and their frames.
      if (left) left->messages -= (frameRows_ - 1) / kRowsPerMessage;
    } else {
      handleMedia(socket, message);
    }
  }
  auto it = readers_.find(socket);
  if (ping && it != readers_.end() && !it->closed) {
    it->tcp->write(QByteArray(1, char(0x80 | kOpPong)).append(char(ping->size())).append(*ping));
    checkUnsent(socket);
  }
  if (awaited > 0) awaitRest(socket, awaited);
  return spent;
}

void ImHub::readWaiting(QWebSocket *socket) {
  auto it = readers_.find(socket);
  if (it == readers_.end() || it->closed || !it->tcp || it->tcp->state() != QAbstractSocket::ConnectedState) return;
  // What the system holds for it is taken in first (the socket may not have
  // been told yet).
  int held = 0;
  if (::ioctl(int(it->tcp->socketDescriptor()), FIONREAD, &held) == 0 && held > 0) it->tcp->waitForReadyRead(0);
  TurnBatch batch(*this);
  Allowance turn = kLinkTurn;
  if (readers_.contains(socket) && readFrames(socket, &turn)) queueReading(socket, true);
}

void ImHub::awaitRest(QWebSocket *socket, qint64 frameBytes) {
  auto it = readers_.find(socket);
  if (it == readers_.end() || it->closed || !it->tcp || it->tcp->state() != QAbstractSocket::ConnectedState) return;
  QTcpSocket *tcp = it->tcp;
  // Room for the whole frame, and for no more beyond the bound. A socket
  // whose buffer was full takes nothing more from the system until a read
  // empties its buffer or asks past it, which reads of whole frames never
  // do; a new bound lets it take again (set through 0: the same bound set
  // again would change nothing). Without it a buffer full to the bound that
  // ended in a cut frame was never read again (a member's acknowledgements
  // stayed unread in a burst).
  tcp->setReadBufferSize(0);
  tcp->setReadBufferSize(std::max(kReadAheadBytes, frameBytes));
  // What the system holds already is read at a later turn, told or not
  // (queued once this turn is over: the socket takes it in between).
  int held = 0;
  if (::ioctl(int(tcp->socketDescriptor()), FIONREAD, &held) != 0 || held <= 0) return;
  QMetaObject::invokeMethod(
      this, [this, link = QPointer<QWebSocket>(socket)]() { if (link) queueReading(link); }, Qt::QueuedConnection);
}

bool ImHub::unsentAbove(QWebSocket *socket, qint64 bytes) const {
  auto it = readers_.constFind(socket);
  return it != readers_.constEnd() && unsentBytes(socket) - it->queuedOut > bytes;
}

qint64 ImHub::unreadBytes(const QString &account) const {
  qint64 bytes = 0;
  for (auto it = readers_.constBegin(); it != readers_.constEnd(); ++it)
    if (it->tcp && sessions_.value(it.key()) == account) bytes += it->tcp->bytesAvailable();
  return bytes;
}

qint64 ImHub::waitingBytes(const QString &account) const {
  qint64 bytes = unreadBytes(account);
  for (auto it = readers_.constBegin(); it != readers_.constEnd(); ++it) {
    int held = 0;
    if (it->tcp && sessions_.value(it.key()) == account &&
        ::ioctl(int(it->tcp->socketDescriptor()), FIONREAD, &held) == 0)
      bytes += held;
  }
  return bytes;
}

qint64 ImHub::unsentInAll() const {
  qint64 bytes = 0;
  for (const QWebSocket *socket : findChildren<QWebSocket *>(Qt::FindDirectChildrenOnly)) bytes += socket->bytesToWrite();
  return bytes;
}

qint64 ImHub::unsentTo(const QString &account) const {
  qint64 bytes = 0;
  for (auto it = readers_.constBegin(); it != readers_.constEnd(); ++it)
    if (it->tcp && sessions_.value(it.key()) == account) bytes += it->tcp->bytesToWrite();
  return bytes;
}

qint64 ImHub::unsentBytes(QWebSocket *socket) const {
  auto it = readers_.constFind(socket);
  return it == readers_.constEnd() || !it->tcp ? 0 : it->tcp->bytesToWrite();
}

void ImHub::queueWritten(QWebSocket *socket, qint64 before) {
  auto it = readers_.find(socket);
  if (it != readers_.end()) it->queuedOut += std::max<qint64>(unsentBytes(socket) - before, 0);
}

void ImHub::checkUnsent(QWebSocket *socket) {
  auto it = readers_.find(socket);
  if (it == readers_.end() || it->closed || !unsentAbove(socket, kMaxUnsentBytes)) return;
  // Nothing more is read or written; what it holds stays in order before
  // the close. Closed at the next turn: a write can come from inside a walk
  // over the links.
  it->closed = true;
  it->tcp->disconnect(this);
  QMetaObject::invokeMethod(
      this, [this, link = QPointer<QWebSocket>(socket)]() { if (link) closeUnread(link); }, Qt::QueuedConnection);
}

void ImHub::closeUnread(QWebSocket *socket) {
  if (!sessions_.contains(socket)) return;
  if (batchOpen_) settle();
  const QPointer<QTcpSocket> tcp = readers_.value(socket).tcp;
  handleClosed(socket);
  connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
  socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("replies not read"));
  resetWhenStalled(socket, tcp);
}

qint64 ImHub::notTaken(const QTcpSocket *tcp) {
  if (!tcp) return 0;
  int queued = 0;
  const qintptr fd = tcp->socketDescriptor();
  if (fd < 0 || ::ioctl(int(fd), SIOCOUTQ, &queued) != 0) queued = 0;
  return tcp->bytesToWrite() + queued;
}

void ImHub::resetWhenStalled(QWebSocket *socket, QPointer<QTcpSocket> tcp) {
  if (socket->state() == QAbstractSocket::UnconnectedState) return;
  // A peer that takes nothing of what is left never takes the close either:
  // it is reset once a while passes without its taking any.
  auto *stall = new QTimer(socket);
  connect(stall, &QTimer::timeout, socket, [socket, tcp, left = notTaken(tcp)]() mutable {
    const qint64 now = notTaken(tcp);
    if (now > 0 && now >= left) return socket->abort();
    left = now;
  });
  stall->start(kImHubUnreadStallMs);
}
