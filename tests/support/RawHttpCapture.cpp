/*
 * Serves each connection from Qt's event loop, so requests are only taken in while that loop runs.
 * The constructor stores the fixed reply and starts listening; each socket then gathers bytes
 * until one whole request is in, records it, answers and closes. Header lookups parse the raw head
 * anew on each call.
 */
#include "RawHttpCapture.h"
#include "TestSupport.h"
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

struct RawHttpCapture::Impl {
  QTcpServer server;
  QByteArray replyBody, contentType;
  QList<QPair<QByteArray, QByteArray>> replyHeaders;
  QList<Request> requests;

  void serve(QTcpSocket *socket) {
    // One buffer per connection, kept alive by the lambda, because a request may arrive over
    // several readyRead signals.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      const qsizetype end = buffer->indexOf("\r\n\r\n");
      if (end < 0) return;
      Request r;
      r.head = buffer->left(end);
      qsizetype length = 0;
      for (const auto &h : r.headers()) {
        // Without this header the length stays 0 and the request is recorded with an empty body.
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) == 0) length = h.second.trimmed().toLongLong();
      }
      // The 4 is the blank-line separator: a head of 50 bytes with a length of 10 waits for 64
      // bytes.
      if (buffer->size() < end + 4 + length) return;
      r.body = buffer->mid(end + 4, length);
      buffer->clear();
      requests.append(r);
      QByteArray out = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: " + contentType +
                       "\r\nContent-Length: " + QByteArray::number(replyBody.size()) + "\r\n";
      for (const auto &h : replyHeaders) out += h.first + ": " + h.second + "\r\n";
      out += "\r\n" + replyBody;
      socket->write(out);
      // Closes only after the pending reply bytes are written.
      socket->disconnectFromHost();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
};

QList<QPair<QByteArray, QByteArray>> RawHttpCapture::Request::headers() const {
  QList<QPair<QByteArray, QByteArray>> out;
  const QList<QByteArray> lines = head.split('\n');
  // Starts at 1 to skip the request line.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    QByteArray line = lines[i];
    if (line.endsWith('\r')) line.chop(1);
    const qsizetype colon = line.indexOf(':');
    // Drops lines with no colon or an empty name; an empty value is kept.
    if (colon <= 0) continue;
    out.append({line.left(colon), line.mid(colon + 1).trimmed()});
  }
  return out;
}

bool RawHttpCapture::Request::hasHeader(const QByteArray &name) const {
  for (const auto &h : headers()) {
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// The first match wins. An absent header and an empty one both give an empty result; hasHeader
// tells them apart.
QByteArray RawHttpCapture::Request::header(const QByteArray &name) const {
  for (const auto &h : headers()) {
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  }
  return QByteArray();
}

QList<QByteArray> RawHttpCapture::Request::headerNames() const {
  QList<QByteArray> names;
  for (const auto &h : headers()) names.append(h.first);
  return names;
}

RawHttpCapture::RawHttpCapture(QByteArray replyBody, QByteArray contentType,
                               QList<QPair<QByteArray, QByteArray>> replyHeaders)
    : d(std::make_unique<Impl>()) {
  d->replyBody = std::move(replyBody);
  d->contentType = std::move(contentType);
  d->replyHeaders = std::move(replyHeaders);
  // Port 0 lets the system pick a free port, which baseUrl reads back.
  d->server.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&d->server, &QTcpServer::newConnection, &d->server, [this] {
    while (QTcpSocket *s = d->server.nextPendingConnection()) d->serve(s);
  });
}

// Defined here because Impl is incomplete in the header.
RawHttpCapture::~RawHttpCapture() = default;

QString RawHttpCapture::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(d->server.serverPort()); }

QList<RawHttpCapture::Request> RawHttpCapture::requests() const { return d->requests; }

// Counts all requests since construction, not since this call.
bool RawHttpCapture::waitForRequests(int n, int timeoutMs) const {
  return TestSupport::waitUntil([this, n] { return d->requests.size() >= n; }, timeoutMs);
}
