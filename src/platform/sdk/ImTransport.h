#pragma once
// One WebSocket connection to the messaging host carrying JSON frames:
// requests with a sequence number answered by "reply" frames, and events.
#include "Clock.h"
#include "ImError.h"
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <deque>
#include <functional>
#include <vector>

class QWebSocket;

class ImTransport : public QObject {
 public:
  using OpenCallback = std::function<void(const ImError &error)>;
  using ReplyCallback = std::function<void(const QJsonObject &reply, const ImError &error)>;

  explicit ImTransport(QObject *parent = nullptr);
  ~ImTransport() override;

  void setAddress(const QUrl &url) { address_ = url; }
  QUrl address() const { return address_; }
  void setTimeout(double seconds) { timeout_ = seconds; }

  bool isOpen() const;
  bool isOpening() const { return !openCallbacks_.empty(); }
  // Opens the connection unless it is open; the callback runs once it is open or failed.
  void open(OpenCallback callback);
  // Sends a request; the reply callback runs on the reply, a time-out or a lost connection.
  void request(QJsonObject frame, ReplyCallback callback);
  // A binary frame (call media); dropped when the connection is not open.
  void sendBinary(const QByteArray &bytes);
  // Closes without reporting a drop; pending requests fail with ConnectionLost.
  void close();

  // Frames other than replies.
  std::function<void(const QJsonObject &event)> onEvent;
  // Binary frames (call media).
  std::function<void(const QByteArray &bytes)> onBinary;
  // The open connection ended without close().
  std::function<void()> onDropped;

  // Largest frame accepted from the host.
  static constexpr qint64 kMaxFrameBytes = 4 * 1024 * 1024;
  // Longest stretch spent reading frames before the event loop gets a turn.
  static constexpr qint64 kSliceMs = 8;

 private:
  // The frame fuzz target feeds frames straight to the reader.
  friend struct ImTransportFrameProbe;
  struct Pending {
    ReplyCallback callback;
    Clock::TimerId timer = 0;
  };
  void handleText(const QString &text);
  void queueText(const QString &text);
  // Reads queued frames for budgetMs (all of them when negative), then yields.
  void drainInbox(qint64 budgetMs);
  void finishOpen(const ImError &error);
  void handleDisconnected();
  void failPending(const ImError &error);
  void dropSocket();

  QUrl address_;
  double timeout_ = 15.0;
  QWebSocket *socket_ = nullptr;
  bool connected_ = false;
  std::vector<OpenCallback> openCallbacks_;
  Clock::TimerId openTimer_ = 0;
  QHash<qint64, Pending> pending_;
  std::deque<QString> inbox_;  // frames received, not yet read
  bool inboxPosted_ = false;
  qint64 nextSeq_ = 1;
};
