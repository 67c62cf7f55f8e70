#pragma once
// A bare HTTP listener on 127.0.0.1 that keeps each request exactly as it
// came over the wire (header order and empty header values included, which
// TestHost's parser does not keep) and answers every request with one fixed
// reply. Runs on the main thread: wait with TestSupport::waitUntil.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

class RawHttpCapture {
 public:
  struct Request {
    QByteArray head;  // request line and header lines, without the blank line
    QByteArray body;
    // Header lines in wire order, names and values as sent.
    QList<QPair<QByteArray, QByteArray>> headers() const;
    bool hasHeader(const QByteArray &name) const;   // any case
    QByteArray header(const QByteArray &name) const;
    // Header names in wire order.
    QList<QByteArray> headerNames() const;
  };

  explicit RawHttpCapture(QByteArray replyBody = "{}", QByteArray contentType = "application/json",
                          QList<QPair<QByteArray, QByteArray>> replyHeaders = {});
  ~RawHttpCapture();

  QString baseUrl() const;  // "http://127.0.0.1:<port>/"
  QList<Request> requests() const;
  [[nodiscard]] bool waitForRequests(int n, int timeoutMs = 5000) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
