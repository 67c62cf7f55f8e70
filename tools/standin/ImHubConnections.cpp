// The messaging host's connections from their intake to their close: each is
// let in by the gate (ImHubGate), which bounds them in all and per address
// block, has some wait their turn unread, and closes those that do not sign
// in in time; Qt makes the WebSocket
// handshake, after which the host reads the frames itself (ImHubFrames.cpp).
#include "ImHub.h"
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Connections the kernel keeps waiting for the host (Qt asks for 50): under
// a flood of connections a member's waits a moment instead of being dropped
// and sent again a second later.
constexpr int kImHubListenBacklog = 4096;
// Connections taken in at one turn of the Qt thread.
constexpr int kImHubAcceptsPerTurn = 64;
// After a failed accept (no descriptor left), the wait before the next try.
constexpr int kImHubAcceptRetryMs = 200;
// Connections closed at one turn for not signing in in time: thousands made
// together run out together, and closing them at once held every link for
// half a second; the rest go at the next turns.
constexpr size_t kImHubClosesPerTurn = 64;

ImHubGate::Time imHubNow() { return std::chrono::steady_clock::now(); }

// A refused connection is reset, not closed in turn: under a flood the host
// spends least on each and keeps no closing state.
void imHubReset(int descriptor) {
  const linger now{1, 0};
  ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  ::close(descriptor);
}
}  // namespace

// The listening socket, on the Qt thread. It takes in a few connections a
// turn, handing each one's descriptor to the host, so that under a flood of
// them the connections held are heard between the turns (Qt's own server
// takes in all that wait before anything else is heard). With no descriptor
// left it tries again shortly, where Qt's would stop for good.
class ImHubListener : public QObject {
 public:
  using Take = std::function<void(int descriptor, const std::string &peer)>;
  ImHubListener(QObject *parent, Take take) : QObject(parent), take_(std::move(take)) {}
  ~ImHubListener() override { close(); }

  bool listen(quint16 port) {
    close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd_, kImHubListenBacklog) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
      close();
      return false;
    }
    port_ = ntohs(address.sin_port);
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ImHubListener::takeSome);
    return true;
  }
  void close() {
    delete notifier_;
    notifier_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    port_ = 0;
  }
  quint16 port() const { return port_; }

 private:
  void takeSome() {
    for (int i = 0; i < kImHubAcceptsPerTurn; ++i) {
      sockaddr_in peer{};
      socklen_t length = sizeof peer;
      const int fd = ::accept4(fd_, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd >= 0) {
        char text[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        take_(fd, text);
        if (!notifier_) return;  // closed meanwhile
        continue;
      }
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        notifier_->setEnabled(false);
        QTimer::singleShot(kImHubAcceptRetryMs, this, [this] {
          if (notifier_) notifier_->setEnabled(true);
        });
      }
      return;
    }
  }

  Take take_;
  int fd_ = -1;
  quint16 port_ = 0;
  QSocketNotifier *notifier_ = nullptr;
};

ImHubListener *ImHub::makeListener() {
  return new ImHubListener(this, [this](int descriptor, const std::string &peer) { takeIn(descriptor, peer); });
}

bool ImHub::listen(quint16 port) { return listener_->listen(port); }

quint16 ImHub::port() const { return listener_->port(); }

void ImHub::close() {
  if (batchOpen_) settle();
  listener_->close();
  dropAll();
  namings_.drain();
}

void ImHub::dropAll() {
  for (auto it = parked_.cbegin(); it != parked_.cend(); ++it) {
    gate_.closed(it.key());
    imHubReset(it.value());
  }
  parked_.clear();
  const QList<quint64> ids = held_.keys();
  for (quint64 id : ids) closeConnection(id);
  const auto sockets = sessions_.keys();
  for (QWebSocket *s : sockets) {
    handleClosed(s);
    s->abort();
    s->deleteLater();
  }
}

void ImHub::takeIn(int descriptor, const std::string &peer) {
  const quint64 id = ++lastConnection_;
  std::vector<quint64> evicted;
  const ImHubGate::Admission admission = gate_.admit(id, peer, imHubNow(), &evicted);
  for (quint64 gone : evicted) closeConnection(gone);
  switch (admission) {
    case ImHubGate::Admission::Refused: return imHubReset(descriptor);
    // Its own address's oldest keeps its place a while yet: it waits its
    // turn unread, costing a descriptor and nothing else.
    case ImHubGate::Admission::Parked:
      parked_.insert(id, descriptor);
      return armParked();
    case ImHubGate::Admission::In: break;
  }
  hold(id, descriptor);
}

void ImHub::hold(quint64 id, int descriptor) {
  auto *tcp = new QTcpSocket(listener_);
  if (!tcp->setSocketDescriptor(descriptor)) {
    delete tcp;
    letGo(id);
    return imHubReset(descriptor);
  }
  // An event pushed to an idle client must not wait for its acknowledgement
  // of the previous frame (small writes would otherwise be held back, tens
  // of milliseconds each).
  tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  const Endpoint end{tcp->peerAddress(), tcp->peerPort()};
  held_.insert(id, Held{tcp, nullptr, end});
  handshaking_.insert(end, id);
  connect(tcp, &QAbstractSocket::disconnected, this, [this, id] { handshakeGone(id); });
  server_->handleConnection(tcp);
  armDeadline();
}

void ImHub::takeParked() {
  std::vector<quint64> in, evicted, expired;
  gate_.takeParked(imHubNow(), &in, &evicted, &expired);
  for (quint64 gone : evicted) closeConnection(gone);
  for (quint64 id : expired) imHubReset(parked_.take(id));
  for (quint64 id : in) hold(id, parked_.take(id));
  armParked();
}

void ImHub::armParked() {
  const std::optional<ImHubGate::Time> next = gate_.nextParked();
  if (!next) return parkedTimer_->stop();
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - imHubNow());
  parkedTimer_->start(int(std::clamp<qint64>(wait.count(), 0, 24 * 3600 * 1000)));
}

void ImHub::letGo(quint64 id) {
  gate_.closed(id);
  armParked();  // room may have come for those waiting their turn
}

void ImHub::accept() {
  while (QWebSocket *s = server_->nextPendingConnection()) {
    s->setParent(this);
    s->setMaxAllowedIncomingMessageSize(kMaxFrameBytes);
    s->setMaxAllowedIncomingFrameSize(kMaxFrameBytes);
    sessions_.insert(s, QString());
    connect(s, &QWebSocket::disconnected, this, [this, s]() {
      // What it sent before it closed is read first: shares of it may wait.
      TurnBatch turn(*this);
      readFrames(s);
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
  // What it sends beyond waits in the system until the host reads it.
  tcp->setReadBufferSize(kReadAheadBytes);
  connect(tcp, &QIODevice::readyRead, this, [this, socket]() { queueReading(socket); });
  connect(tcp, &QIODevice::bytesWritten, this, [this, socket](qint64 bytes) {
    auto it = readers_.find(socket);
    if (it != readers_.end()) it->queuedOut = std::max<qint64>(it->queuedOut - bytes, 0);
    // Taken: its sign-in's next frame may go.
    offlineMore(socket);
  });
  queueReading(socket);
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
  letGo(id);
}

void ImHub::closeConnection(quint64 id) {
  const Held held = held_.take(id);
  letGo(id);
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
  const ImHubGate::Time now = imHubNow();
  // A link whose frames came in time, its sign-in perhaps among them, is
  // read before it is judged: under a flood a sign-in could wait its turn
  // past the deadline and be closed unanswered. One that signs in leaves the
  // due ones, and the next in line is read in its place.
  std::set<quint64> read;
  TurnBatch turn(*this);
  for (bool more = true; more;) {
    more = false;
    for (quint64 id : gate_.due(now, kImHubClosesPerTurn)) {
      if (!read.insert(id).second) continue;
      more = true;
      if (QWebSocket *socket = held_.value(id).socket) readWaiting(socket);
    }
  }
  for (quint64 id : gate_.overdue(now, kImHubClosesPerTurn)) closeConnection(id);
  armDeadline();  // at once when more are due
  armParked();
}
