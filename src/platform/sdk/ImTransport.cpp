#include "ImTransport.h"
#include "Dispatch.h"
#include "Log.h"
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QWebSocket>

ImTransport::ImTransport(QObject *parent) : QObject(parent) {}

ImTransport::~ImTransport() {
  Dispatch::cancel(openTimer_);
  for (auto &p : pending_) Dispatch::cancel(p.timer);
  if (socket_) {
    socket_->disconnect(this);
    socket_->abort();
    delete socket_;
  }
}

bool ImTransport::isOpen() const { return socket_ && connected_; }

void ImTransport::open(OpenCallback callback) {
  if (isOpen()) {
    Dispatch::mainAsync(this, [callback]() { if (callback) callback(ImError()); });
    return;
  }
  openCallbacks_.push_back(std::move(callback));
  if (openCallbacks_.size() > 1) return;  // already opening

  dropSocket();
  socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  socket_->setMaxAllowedIncomingMessageSize(kMaxFrameBytes);
  socket_->setMaxAllowedIncomingFrameSize(kMaxFrameBytes);
  QWebSocket *s = socket_;
  connect(s, &QWebSocket::connected, this, [this, s]() {
    if (s != socket_) return;
    connected_ = true;
    finishOpen(ImError());
  });
  connect(s, &QWebSocket::disconnected, this, [this, s]() {
    if (s == socket_) handleDisconnected();
  });
  connect(s, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
          [this, s](QAbstractSocket::SocketError) {
            if (s == socket_ && !connected_) handleDisconnected();
          });
  connect(s, &QWebSocket::textMessageReceived, this, [this, s](const QString &text) {
    if (s == socket_) queueText(text);
  });
  connect(s, &QWebSocket::binaryMessageReceived, this, [this, s](const QByteArray &bytes) {
    if (s == socket_ && onBinary) onBinary(bytes);
  });
  openTimer_ = Dispatch::after(timeout_, this, [this]() {
    openTimer_ = 0;
    if (connected_) return;
    dropSocket();
    finishOpen(ImError::make(ImError::ServerNotReachable));
  });
  s->open(address_);
}

void ImTransport::finishOpen(const ImError &error) {
  Dispatch::cancel(openTimer_);
  openTimer_ = 0;
  auto callbacks = std::move(openCallbacks_);
  openCallbacks_.clear();
  for (auto &cb : callbacks) {
    if (cb) cb(error);
  }
}

void ImTransport::handleDisconnected() {
  // What arrived before the close is read before the close is reported.
  drainInbox(-1);
  const bool wasOpen = connected_;
  connected_ = false;
  if (socket_) {
    socket_->disconnect(this);
    socket_->deleteLater();
    socket_ = nullptr;
  }
  failPending(ImError::make(ImError::ConnectionLost));
  if (!openCallbacks_.empty()) {
    finishOpen(ImError::make(ImError::ServerNotReachable));
  } else if (wasOpen && onDropped) {
    onDropped();
  }
}

void ImTransport::request(QJsonObject frame, ReplyCallback callback) {
  if (!isOpen()) {
    Dispatch::mainAsync(this, [callback]() { callback({}, ImError::make(ImError::ConnectionLost)); });
    return;
  }
  const qint64 seq = nextSeq_++;
  frame.insert(QStringLiteral("seq"), seq);
  Pending p;
  p.callback = std::move(callback);
  p.timer = Dispatch::after(timeout_, this, [this, seq]() {
    auto it = pending_.find(seq);
    if (it == pending_.end()) return;
    ReplyCallback cb = std::move(it->callback);
    pending_.erase(it);
    cb({}, ImError::make(ImError::Timeout));
  });
  pending_.insert(seq, std::move(p));
  socket_->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

void ImTransport::sendBinary(const QByteArray &bytes) {
  if (isOpen()) socket_->sendBinaryMessage(bytes);
}

// The socket hands over every frame it has buffered at once, thousands in a
// burst; they are read in slices of a few milliseconds so the loop keeps turning.
void ImTransport::queueText(const QString &text) {
  inbox_.push_back(text);
  if (inboxPosted_) return;
  inboxPosted_ = true;
  QMetaObject::invokeMethod(this, [this]() { drainInbox(kSliceMs); }, Qt::QueuedConnection);
}

void ImTransport::drainInbox(qint64 budgetMs) {
  inboxPosted_ = false;
  QElapsedTimer slice;
  slice.start();
  while (!inbox_.empty()) {
    const QString text = std::move(inbox_.front());
    inbox_.pop_front();
    handleText(text);
    if (budgetMs >= 0 && slice.elapsed() >= budgetMs && !inbox_.empty() && !inboxPosted_) {
      inboxPosted_ = true;
      QMetaObject::invokeMethod(this, [this]() { drainInbox(kSliceMs); }, Qt::QueuedConnection);
      return;
    }
  }
}

void ImTransport::handleText(const QString &text) {
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) {
    Log::line(QStringLiteral("messaging: unreadable frame ignored"));
    return;
  }
  const QJsonObject frame = doc.object();
  const QString op = frame.value(QStringLiteral("op")).toString();
  if (op != QLatin1String("reply")) {
    if (!op.isEmpty() && onEvent) onEvent(frame);
    return;
  }
  const QJsonValue seqValue = frame.value(QStringLiteral("seq"));
  if (!seqValue.isDouble()) return;
  auto it = pending_.find(seqValue.toInteger(-1));
  if (it == pending_.end()) return;  // late or unknown reply
  Pending p = std::move(*it);
  pending_.erase(it);
  Dispatch::cancel(p.timer);
  const QJsonValue ok = frame.value(QStringLiteral("ok"));
  if (!ok.isBool()) {
    p.callback(frame, ImError::make(ImError::BadReply));
  } else if (ok.toBool()) {
    p.callback(frame, ImError());
  } else {
    p.callback(frame, ImError::fromServerCode(frame.value(QStringLiteral("code")).toString()));
  }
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
  if (!socket_) return;
  QWebSocket *s = socket_;
  socket_ = nullptr;
  s->disconnect(this);
  s->close();
  s->deleteLater();
}

void ImTransport::close() {
  dropSocket();
  failPending(ImError::make(ImError::ConnectionLost));
  if (!openCallbacks_.empty()) finishOpen(ImError::make(ImError::ConnectionLost));
}
