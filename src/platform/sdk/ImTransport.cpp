#include "ImTransport.h"
#include "Dispatch.h"
#include "ImBusyTrace.h"
#include "Log.h"
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QThread>
#include <QWebSocket>
#include <sys/socket.h>
#include <utility>

namespace {
// A text frame's JSON object; empty (logged) when it holds none.
QJsonObject imTransportDecode(const QString &text) {
  QJsonParseError err;
  QJsonDocument doc;
  {
    ImBusyTrace::Scope trace(ImBusyTrace::FrameDecode);
    doc = QJsonDocument::fromJson(text.toUtf8(), &err);
  }
  if (err.error != QJsonParseError::NoError || !doc.isObject()) {
    Log::line(QStringLiteral("messaging: unreadable frame ignored"));
    return {};
  }
  return doc.object();
}
}  // namespace

// The socket's side, on the transport's thread of its own. A burst comes as
// thousands of buffered frames that the WebSocket reads in one go; here that
// and the JSON decoding never hold up the transport's thread, which gets the
// frames in batches, in order, and the connection's end after its last frame.
class ImTransportLink : public QObject {
 public:
  explicit ImTransportLink(ImTransport *owner) : owner_(owner) {}

  void open(const QUrl &url, quint64 id) {
    drop();
    id_ = id;
    socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket_->setMaxAllowedIncomingMessageSize(ImTransport::kMaxFrameBytes);
    socket_->setMaxAllowedIncomingFrameSize(ImTransport::kMaxFrameBytes);
    QWebSocket *s = socket_;
    connect(s, &QWebSocket::connected, this, [this, s, id]() {
      if (s != socket_) return;
      connected_ = true;
      post([id](ImTransport *t) { t->linkOpened(id); });
    });
    connect(s, &QWebSocket::disconnected, this, [this, s]() {
      if (s == socket_) ended();
    });
    connect(s, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            [this, s](QAbstractSocket::SocketError) {
              if (s == socket_ && !connected_) ended();
            });
    connect(s, &QWebSocket::textMessageReceived, this, [this, s](const QString &text) {
      if (s != socket_) return;
      QJsonObject frame = imTransportDecode(text);
      if (frame.isEmpty()) return;
      batch_.push_back(std::move(frame));
      arrived_.add(UnderWay::Kind::Messaging, 1);
      if (int(batch_.size()) >= ImTransport::kLinkBatch) return flush();
      if (flushPosted_) return;
      flushPosted_ = true;
      QMetaObject::invokeMethod(this, [this]() { flush(); }, Qt::QueuedConnection);
    });
    connect(s, &QWebSocket::binaryMessageReceived, this, [this, s](const QByteArray &bytes) {
      if (s != socket_) return;
      flush();
      const quint64 link = id_;
      post([link, bytes](ImTransport *t) { t->linkBinary(link, bytes); });
    });
    s->open(url);
  }
  void send(const QJsonObject &frame) {
    if (socket_ && connected_)
      socket_->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
  }
  void sendBinary(const QByteArray &bytes) {
    if (socket_ && connected_) socket_->sendBinaryMessage(bytes);
  }
  // Ends the connection without its close handshake: neither the socket nor
  // the system sends on what they still hold (the peer gets a reset).
  void abort() {
    batch_.clear();
    connected_ = false;
    if (!socket_) return;
    QWebSocket *s = std::exchange(socket_, nullptr);
    s->disconnect(this);
    // A zero linger makes the close drop the system's unsent bytes.
    for (QAbstractSocket *tcp : s->findChildren<QAbstractSocket *>()) {
      const qintptr fd = tcp->socketDescriptor();
      const linger none{1, 0};
      if (fd >= 0) ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &none, sizeof none);
    }
    s->abort();
    s->deleteLater();
  }
  // Closes without telling the transport, which has let go of this connection.
  void drop() {
    batch_.clear();
    arrived_.reset();
    connected_ = false;
    if (!socket_) return;
    QWebSocket *s = std::exchange(socket_, nullptr);
    s->disconnect(this);
    s->close();
    s->deleteLater();
  }

 private:
  void post(std::function<void(ImTransport *)> fn) {
    ImTransport *owner = owner_;
    QMetaObject::invokeMethod(owner, [owner, fn = std::move(fn)]() { fn(owner); }, Qt::QueuedConnection);
  }
  void flush() {
    flushPosted_ = false;
    if (batch_.empty()) return;
    const quint64 link = id_;
    post([link, frames = std::exchange(batch_, {}), arrived = std::exchange(arrived_, {})](ImTransport *t) mutable {
      t->linkFrames(link, std::move(frames), std::move(arrived));
    });
  }
  void ended() {
    flush();  // what came before the close goes first
    const quint64 link = id_;
    connected_ = false;
    QWebSocket *s = std::exchange(socket_, nullptr);
    const int code = int(s->closeCode());
    s->disconnect(this);
    s->deleteLater();
    post([link, code](ImTransport *t) { t->linkClosed(link, code); });
  }

  ImTransport *owner_;  // only posted to; it stops this thread before it ends
  QWebSocket *socket_ = nullptr;
  quint64 id_ = 0;
  bool connected_ = false;
  std::vector<QJsonObject> batch_;
  UnderWay::Hold arrived_;  // one a frame of batch_
  bool flushPosted_ = false;
};

ImTransport::ImTransport(QObject *parent) : QObject(parent) {}

ImTransport::~ImTransport() {
  Dispatch::cancel(openTimer_);
  for (auto &p : pending_) Dispatch::cancel(p.timer);
  if (thread_) {
    // The link and its sockets go on their own thread; nothing is posted here after.
    ImTransportLink *link = link_;
    QMetaObject::invokeMethod(link, [link]() {
      link->drop();
      delete link;
    }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete thread_;
  }
}

void ImTransport::toLink(std::function<void(ImTransportLink *)> fn) {
  if (!thread_) {
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("messaging link"));
    // Direct: runs on the link's thread as it starts.
    QObject::connect(thread_, &QThread::started, [] { Dispatch::setBackgroundPriority(); });
    link_ = new ImTransportLink(this);
    link_->moveToThread(thread_);
    thread_->start();
  }
  ImTransportLink *link = link_;
  QMetaObject::invokeMethod(link, [link, fn = std::move(fn)]() { fn(link); }, Qt::QueuedConnection);
}

void ImTransport::open(OpenCallback callback) {
  if (isOpen()) {
    Dispatch::mainAsync(this, [callback]() { if (callback) callback(ImError()); });
    return;
  }
  openCallbacks_.push_back(std::move(callback));
  if (openCallbacks_.size() > 1) return;  // already opening
  opening_ = UnderWay::Hold(UnderWay::Kind::Messaging);

  dropSocket();
  const quint64 id = linkId_ = ++lastLinkId_;
  const QUrl url = address_;
  toLink([url, id](ImTransportLink *link) { link->open(url, id); });
  openTimer_ = Dispatch::after(timeout_, this, [this]() {
    openTimer_ = 0;
    if (connected_) return;
    dropSocket();
    finishOpen(ImError::make(ImError::ServerNotReachable));
  });
}

void ImTransport::linkOpened(quint64 link) {
  if (link != linkId_ || connected_) return;
  connected_ = true;
  finishOpen(ImError());
}

void ImTransport::linkFrames(quint64 link, std::vector<QJsonObject> frames, UnderWay::Hold arrived) {
  if (link != linkId_) return;  // a connection let go of: not confirmed, the host sends them again
  for (QJsonObject &f : frames) inbox_.push_back(Inbound{std::move(f), {}, false});
  inboxHeld_.add(UnderWay::Kind::Messaging, arrived.weight());
  if (inboxPosted_) return;
  inboxPosted_ = true;
  QMetaObject::invokeMethod(this, [this]() { drainInbox(kSliceMs); }, Qt::QueuedConnection);
}

void ImTransport::linkBinary(quint64 link, const QByteArray &bytes) {
  if (link != linkId_ || !connected_) return;
  // Behind the frames that came before it and still wait: a call's
  // "accepted" comes just ahead of the call's first media.
  if (!inbox_.empty()) {
    inbox_.push_back(Inbound{{}, bytes, true});
    return;
  }
  if (onBinary) onBinary(bytes);
}

void ImTransport::linkClosed(quint64 link, int closeCode) {
  if (link != linkId_) return;
  closeCode_ = closeCode;
  handleDisconnected();
}

void ImTransport::finishOpen(const ImError &error) {
  Dispatch::cancel(openTimer_);
  openTimer_ = 0;
  auto callbacks = std::move(openCallbacks_);
  openCallbacks_.clear();
  // Ends once the callbacks ran (one of them may open again: that counts anew).
  UnderWay::Hold opened = std::move(opening_);
  for (auto &cb : callbacks) {
    if (cb) cb(error);
  }
}

void ImTransport::handleDisconnected() {
  // What arrived before the close is read before the close is reported.
  drainInbox(-1);
  const bool wasOpen = connected_;
  connected_ = false;
  linkId_ = 0;
  failPending(ImError::make(ImError::ConnectionLost));
  if (!openCallbacks_.empty()) {
    finishOpen(ImError::make(ImError::ServerNotReachable));
  } else if (wasOpen && onDropped) {
    onDropped();
  }
}

qint64 ImTransport::request(QJsonObject frame, ReplyCallback callback, ReplyCallback late) {
  if (!isOpen()) {
    Dispatch::mainAsync(this, [callback, hold = UnderWay::Hold(UnderWay::Kind::Messaging)]() {
      callback({}, ImError::make(ImError::ConnectionLost));
    });
    return 0;
  }
  const qint64 seq = nextSeq_++;
  frame.insert(QStringLiteral("seq"), seq);
  Pending p;
  p.callback = std::move(callback);
  p.late = std::move(late);
  p.timer = Dispatch::after(timeout_, this, [this, seq]() {
    auto it = pending_.find(seq);
    if (it == pending_.end()) return;
    ReplyCallback cb = std::move(it->callback);
    UnderWay::Hold answered = std::move(it->underWay);
    // A slow link may still carry the answer: it is told as a late reply.
    timedOut_.insert(seq, std::move(it->late));
    pending_.erase(it);
    timedOutOrder_.push_back(seq);
    while (timedOutOrder_.size() > size_t(kLateRepliesKept)) {
      timedOut_.remove(timedOutOrder_.front());
      timedOutOrder_.pop_front();
    }
    cb({}, ImError::make(ImError::Timeout));
  });
  pending_.insert(seq, std::move(p));
  toLink([frame = std::move(frame)](ImTransportLink *link) { link->send(frame); });
  return seq;
}

void ImTransport::sendBinary(const QByteArray &bytes) {
  if (isOpen()) toLink([bytes](ImTransportLink *link) { link->sendBinary(bytes); });
}

// A burst hands over thousands of frames; they are handled in slices of a
// few milliseconds so the loop keeps turning.
void ImTransport::drainInbox(qint64 budgetMs) {
  inboxPosted_ = false;
  QElapsedTimer slice;
  slice.start();
  while (!inbox_.empty()) {
    const Inbound in = std::move(inbox_.front());
    inbox_.pop_front();
    if (!in.binary) {
      handleFrame(in.frame);
      inboxHeld_.release(1);  // binary frames are not counted in it
    } else if (connected_ && onBinary) {
      onBinary(in.bytes);
    }
    if (budgetMs >= 0 && slice.elapsed() >= budgetMs && !inbox_.empty() && !inboxPosted_) {
      inboxPosted_ = true;
      QMetaObject::invokeMethod(this, [this]() { drainInbox(kSliceMs); }, Qt::QueuedConnection);
      return;
    }
  }
}

void ImTransport::handleText(const QString &text) {
  const QJsonObject frame = imTransportDecode(text);
  if (!frame.isEmpty()) handleFrame(frame);
}

void ImTransport::handleFrame(const QJsonObject &frame) {
  const QString op = frame.value(QStringLiteral("op")).toString();
  if (op != QLatin1String("reply")) {
    if (!op.isEmpty() && onEvent) onEvent(frame);
    return;
  }
  const QJsonValue seqValue = frame.value(QStringLiteral("seq"));
  if (!seqValue.isDouble()) return;
  const qint64 seq = seqValue.toInteger(-1);
  auto it = pending_.find(seq);
  if (it == pending_.end()) {
    // Unknown replies are dropped; the answer to a timed-out request is told once.
    auto late = timedOut_.find(seq);
    if (late == timedOut_.end()) return;
    const ReplyCallback told = std::move(*late);
    timedOut_.erase(late);
    if (told) told(frame, replyError(frame));
    else if (onLateReply) onLateReply(seq, frame, replyError(frame));
    return;
  }
  Pending p = std::move(*it);
  pending_.erase(it);
  Dispatch::cancel(p.timer);
  p.callback(frame, replyError(frame));
}

ImError ImTransport::replyError(const QJsonObject &frame) {
  const QJsonValue ok = frame.value(QStringLiteral("ok"));
  if (!ok.isBool()) return ImError::make(ImError::BadReply);
  if (ok.toBool()) return ImError();
  return ImError::fromServerCode(frame.value(QStringLiteral("code")).toString());
}

void ImTransport::failPending(const ImError &error) {
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto &p : pending) {
    Dispatch::cancel(p.timer);
    p.callback({}, error);
  }
}

void ImTransport::dropSocket() {
  connected_ = false;
  inbox_.clear();  // not confirmed: the host sends them again
  inboxHeld_.reset();
  // Replies come only on the connection that carried the request.
  timedOut_.clear();
  timedOutOrder_.clear();
  if (!linkId_) return;
  linkId_ = 0;
  toLink([](ImTransportLink *link) { link->drop(); });
}

void ImTransport::abortLink() {
  if (!connected_ || !linkId_) return;
  closeCode_ = QWebSocketProtocol::CloseCodeAbnormalDisconnection;
  toLink([](ImTransportLink *link) { link->abort(); });
  handleDisconnected();
}

void ImTransport::close() {
  dropSocket();
  // Frames handed over before the close are on the wire when it returns: a
  // client that quits right after (a call's hangup) must not lose them.
  if (thread_) QMetaObject::invokeMethod(link_, []() {}, Qt::BlockingQueuedConnection);
  failPending(ImError::make(ImError::ConnectionLost));
  if (!openCallbacks_.empty()) finishOpen(ImError::make(ImError::ConnectionLost));
}
