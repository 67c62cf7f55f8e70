#pragma once
// One WebSocket connection to the messaging host carrying JSON frames:
// requests with a sequence number answered by "reply" frames, and events.
// The socket lives on a thread of its own (ImTransportLink), which reads the
// frames and decodes their JSON; this object, its callbacks and its timers
// stay on the thread that made it and get the decoded frames in batches.
// Under way (UnderWay, Messaging): an opening, a request until its callback
// ran, and a frame from its arrival on the link until it was handled.
#include "Clock.h"
#include "ImError.h"
#include "UnderWay.h"
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <deque>
#include <functional>
#include <vector>

class QThread;
class ImTransportLink;

class ImTransport : public QObject {
 public:
  using OpenCallback = std::function<void(const ImError &error)>;
  using ReplyCallback = std::function<void(const QJsonObject &reply, const ImError &error)>;

  explicit ImTransport(QObject *parent = nullptr);
  ~ImTransport() override;

  void setAddress(const QUrl &url) { address_ = url; }
  QUrl address() const { return address_; }
  void setTimeout(double seconds) { timeout_ = seconds; }

  bool isOpen() const { return connected_; }
  bool isOpening() const { return !openCallbacks_.empty(); }
  // Opens the connection unless it is open; the callback runs once it is open or failed.
  void open(OpenCallback callback);
  // Sends a request; the reply callback runs on the reply, a time-out or a lost connection.
  // Answers the request's sequence number, 0 when the connection is not open
  // (the frame did not go out). `late` is told the reply that comes after the
  // request timed out (else onLateReply is).
  qint64 request(QJsonObject frame, ReplyCallback callback, ReplyCallback late = {});
  // A binary frame (call media); dropped when the connection is not open.
  void sendBinary(const QByteArray &bytes);
  // Closes without reporting a drop; pending requests fail with ConnectionLost.
  // Frames already handed over have been written when it returns.
  void close();
  // Ends the open connection at once, as a drop: what it still holds unsent
  // is thrown away, not sent on; pending requests fail with ConnectionLost
  // and onDropped is told.
  void abortLink();

  // Frames other than replies.
  std::function<void(const QJsonObject &event)> onEvent;
  // Binary frames (call media).
  std::function<void(const QByteArray &bytes)> onBinary;
  // The open connection ended without close().
  std::function<void()> onDropped;
  // The close code the host ended the last dropped connection with (1006
  // when it broke without one), as onDropped reads it.
  int lastCloseCode() const { return closeCode_; }
  // The reply to a request that had timed out (its callback ran with
  // Timeout): the host took it after all. Kept for the newest
  // kLateRepliesKept timed-out requests of the open connection.
  std::function<void(qint64 seq, const QJsonObject &reply, const ImError &error)> onLateReply;

  // Largest frame accepted from the host.
  static constexpr qint64 kMaxFrameBytes = 4 * 1024 * 1024;
  // Longest stretch spent handling frames before the event loop gets a turn.
  static constexpr qint64 kSliceMs = 8;
  // Most frames the link hands over at once.
  static constexpr int kLinkBatch = 200;
  static constexpr int kLateRepliesKept = 1000;

 private:
  // The frame fuzz target feeds frames straight to the reader.
  friend struct ImTransportFrameProbe;
  friend class ImTransportLink;
  struct Pending {
    ReplyCallback callback, late;
    Clock::TimerId timer = 0;
    UnderWay::Hold underWay{UnderWay::Kind::Messaging};
  };
  // Decodes a text frame as the link does, then handles it.
  void handleText(const QString &text);
  void handleFrame(const QJsonObject &frame);
  // From the link, for the connection `link` (older ones are ignored).
  void linkOpened(quint64 link);
  void linkFrames(quint64 link, std::vector<QJsonObject> frames, UnderWay::Hold arrived);
  void linkBinary(quint64 link, const QByteArray &bytes);
  void linkClosed(quint64 link, int closeCode);
  // Runs fn on the link's thread, in order with what was asked before.
  void toLink(std::function<void(ImTransportLink *)> fn);
  // Reads queued frames for budgetMs (all of them when negative), then yields.
  void drainInbox(qint64 budgetMs);
  void finishOpen(const ImError &error);
  void handleDisconnected();
  void failPending(const ImError &error);
  void dropSocket();
  static ImError replyError(const QJsonObject &frame);

  QUrl address_;
  double timeout_ = 15.0;
  QThread *thread_ = nullptr;  // made at the first open
  ImTransportLink *link_ = nullptr;
  quint64 linkId_ = 0;         // the connection in use; 0: none
  quint64 lastLinkId_ = 0;
  bool connected_ = false;
  int closeCode_ = 1006;
  std::vector<OpenCallback> openCallbacks_;
  UnderWay::Hold opening_;
  Clock::TimerId openTimer_ = 0;
  QHash<qint64, Pending> pending_;
  // Timed-out requests whose replies may still come, with their late
  // callbacks (none: onLateReply), oldest first.
  QHash<qint64, ReplyCallback> timedOut_;
  std::deque<qint64> timedOutOrder_;
  // A frame received and not yet handled: JSON, or the bytes of a binary one.
  struct Inbound {
    QJsonObject frame;
    QByteArray bytes;
    bool binary = false;
  };
  std::deque<Inbound> inbox_;  // in the order the link got them
  UnderWay::Hold inboxHeld_;    // one a JSON frame of inbox_
  bool inboxPosted_ = false;
  qint64 nextSeq_ = 1;
};
