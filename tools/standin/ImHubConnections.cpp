// The messaging host's connections from their intake to their close: each is
// let in by the gate (ImHubGate), which bounds them in all and per address
// block and closes those that do not sign in in time; Qt makes the WebSocket
// handshake, after which the host reads the frames itself (ImHubFrames.cpp).
#include "ImHub.h"
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The listening socket, handing each connection's descriptor to the host.
class ImHubListener : public QTcpServer {
 public:
  ImHubListener(QObject *parent, std::function<void(qintptr)> take) : QTcpServer(parent), take_(std::move(take)) {}

 protected:
  void incomingConnection(qintptr descriptor) override { take_(descriptor); }

 private:
  std::function<void(qintptr)> take_;
};

// Connections the kernel keeps waiting for the host (Qt asks for 50): under
// a flood of connections a member's waits a moment instead of being dropped
// and sent again a second later.
constexpr int kImHubListenBacklog = 4096;

ImHubGate::Time imHubNow() { return std::chrono::steady_clock::now(); }

// A refused connection is reset, not closed in turn: under a flood the host
// spends least on each and keeps no closing state.
void imHubReset(qintptr descriptor) {
  const linger now{1, 0};
  ::setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &now, sizeof now);
  ::close(int(descriptor));
}
}  // namespace

QTcpServer *ImHub::makeListener() {
  return new ImHubListener(this, [this](qintptr descriptor) { takeIn(descriptor); });
}

bool ImHub::listen(quint16 port) {
  tcp_->setListenBacklogSize(kImHubListenBacklog);
  return tcp_->listen(QHostAddress::LocalHost, port);
}

quint16 ImHub::port() const { return tcp_->serverPort(); }

void ImHub::close() {
  tcp_->close();
  dropAll();
}

void ImHub::dropAll() {
  const QList<quint64> ids = held_.keys();
  for (quint64 id : ids) closeConnection(id);
  const auto sockets = sessions_.keys();
  for (QWebSocket *s : sockets) {
    handleClosed(s);
    s->abort();
    s->deleteLater();
  }
}

void ImHub::takeIn(qintptr descriptor) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&address), &length) != 0)
    return imHubReset(descriptor);
  const quint64 id = ++lastConnection_;
  std::vector<quint64> evicted;
  const QHostAddress from(reinterpret_cast<const sockaddr *>(&address));
  const bool admitted = gate_.admit(id, from.toString().toStdString(), imHubNow(), &evicted);
  for (quint64 gone : evicted) closeConnection(gone);
  if (!admitted) return imHubReset(descriptor);
  auto *tcp = new QTcpSocket(tcp_);
  if (!tcp->setSocketDescriptor(descriptor)) {
    delete tcp;
    gate_.closed(id);
    return imHubReset(descriptor);
  }
  // An event pushed to an idle client must not wait for its acknowledgement
  // of the previous frame (small writes would otherwise be held back, tens
  // of milliseconds each).
  tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  const Endpoint peer{tcp->peerAddress(), tcp->peerPort()};
  held_.insert(id, Held{tcp, nullptr, peer});
  handshaking_.insert(peer, id);
  connect(tcp, &QIODevice::readyRead, this, [this, id] { gate_.heard(id, imHubNow()); });
  connect(tcp, &QAbstractSocket::disconnected, this, [this, id] { handshakeGone(id); });
  server_->handleConnection(tcp);
  armDeadline();
}

void ImHub::accept() {
  while (QWebSocket *s = server_->nextPendingConnection()) {
    s->setParent(this);
    s->setMaxAllowedIncomingMessageSize(kMaxFrameBytes);
    s->setMaxAllowedIncomingFrameSize(kMaxFrameBytes);
    sessions_.insert(s, QString());
    connect(s, &QWebSocket::disconnected, this, [this, s]() {
      handleClosed(s);
      s->deleteLater();
    });
    takeReading(s);
  }
}

void ImHub::takeReading(QWebSocket *socket) {
  // The connection the socket was upgraded from, found by its peer's end.
  const quint64 id = handshaking_.take({socket->peerAddress(), socket->peerPort()});
  auto held = held_.find(id);
  if (!id || held == held_.end() || !held->tcp) {
    socket->abort();
    return;
  }
  QTcpSocket *tcp = held->tcp;
  held->socket = socket;
  // QWebSocket reads no more; whatever comes next is checked here first.
  QObject::disconnect(tcp, &QIODevice::readyRead, nullptr, nullptr);
  readers_.insert(socket, Reader{tcp, id});
  connect(tcp, &QIODevice::readyRead, this, [this, socket, id]() {
    gate_.heard(id, imHubNow());
    readFrames(socket);
  });
  readFrames(socket);
}

quint64 ImHub::connectionOf(QWebSocket *socket) const {
  auto it = readers_.constFind(socket);
  return it == readers_.constEnd() ? 0 : it->id;
}

void ImHub::handshakeGone(quint64 id) {
  // Once upgraded, the WebSocket's own close says it.
  auto it = held_.find(id);
  if (it == held_.end() || it->socket) return;
  handshaking_.remove(it->peer);
  held_.erase(it);
  gate_.closed(id);
}

void ImHub::closeConnection(quint64 id) {
  const Held held = held_.take(id);
  gate_.closed(id);
  if (held.socket) {
    handleClosed(held.socket);
    held.socket->abort();
    held.socket->deleteLater();
    return;
  }
  handshaking_.remove(held.peer);
  // Qt's handshake deletes the socket once it is disconnected.
  if (held.tcp) held.tcp->abort();
}

void ImHub::armDeadline() {
  // Deadlines come in the order connections do: the timer, once set, is
  // never late for a later one.
  if (deadline_->isActive()) return;
  const std::optional<ImHubGate::Time> next = gate_.nextDeadline();
  if (!next) return;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - imHubNow());
  deadline_->start(int(std::clamp<qint64>(wait.count(), 0, 24 * 3600 * 1000)));
}

void ImHub::closeOverdue() {
  for (quint64 id : gate_.overdue(imHubNow())) closeConnection(id);
  armDeadline();
}
