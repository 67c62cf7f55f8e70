// Call signalling of the messaging host (docs/im-protocol.md, "Calls"): the
// caller is the socket's signed-in account, offline and busy are answered
// here, and media frames go only between the two sockets of a connected call.
#include "ImHub.h"
#include "ImAccountBook.h"
#include <QJsonObject>
#include <QWebSocket>
#include <algorithm>

namespace {
QJsonObject imHubCallEvent(const QString &callId, int phase) {
  return {{"op", "call"}, {"callId", callId}, {"phase", phase}};
}
QJsonObject imHubCallEnded(const QString &callId, int reason) {
  QJsonObject e = imHubCallEvent(callId, 0);
  e.insert(QStringLiteral("reason"), reason);
  return e;
}
}  // namespace

QString ImHub::callOf(const QString &account) const {
  for (const Call &c : calls_)
    if (c.caller == account || c.callee == account) return c.callId;
  return {};
}

void ImHub::doCallStart(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  const QString caller = sessions_.value(socket);
  const QString callId = frame.value(QStringLiteral("callId")).toString();
  const QString peer = frame.value(QStringLiteral("peer")).toString();
  const QJsonValue kind = frame.value(QStringLiteral("kind"));
  if (!isValidId(callId) || !ImAccountBook::isValidAccount(peer) || peer == caller || !kind.isDouble() ||
      (kind.toInt(-1) != 0 && kind.toInt(-1) != 1) || calls_.contains(callId))
    return fail(socket, seq, "badRequest");
  if (!accounts_.exists(peer)) return fail(socket, seq, "noAccount");
  reply(socket, seq);
  if (!callOf(caller).isEmpty() || !callOf(peer).isEmpty()) return send(socket, imHubCallEnded(callId, 5));
  const QList<QWebSocket *> peerSockets = accountLinks_.values(peer);
  if (peerSockets.isEmpty()) return send(socket, imHubCallEnded(callId, 1));
  Call call;
  call.callId = callId;
  call.caller = caller;
  call.callee = peer;
  call.kind = kind.toInt();
  call.callerSocket = socket;
  calls_.insert(callId, call);
  send(socket, imHubCallEvent(callId, 5));
  QJsonObject ring = imHubCallEvent(callId, 5);
  ring.insert(QStringLiteral("from"), caller);  // stamped here, never taken from the frame
  ring.insert(QStringLiteral("kind"), call.kind);
  for (QWebSocket *s : peerSockets) send(s, ring);
}

void ImHub::doCallAnswer(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  auto it = calls_.find(frame.value(QStringLiteral("callId")).toString());
  // Only the callee may answer, and only a call that still rings.
  if (it == calls_.end() || it->callee != sessions_.value(socket) || it->phase != 5) return fail(socket, seq, "noCall");
  it->phase = 6;
  it->calleeSocket = socket;
  reply(socket, seq);
  send(it->callerSocket, imHubCallEvent(it->callId, 6));
  send(socket, imHubCallEvent(it->callId, 6));
}

void ImHub::doCallEnd(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  const QString account = sessions_.value(socket);
  auto it = calls_.find(frame.value(QStringLiteral("callId")).toString());
  if (it == calls_.end() || (it->caller != account && it->callee != account)) return fail(socket, seq, "noCall");
  int reason = frame.value(QStringLiteral("reason")).toInt(3);
  if (reason < 0 || reason > 6) reason = 3;
  const Call call = *it;
  calls_.erase(it);
  reply(socket, seq);
  const QString other = call.caller == account ? call.callee : call.caller;
  for (QWebSocket *link : accountLinks_.values(other)) send(link, imHubCallEnded(call.callId, reason));
}

void ImHub::endCallsOf(QWebSocket *socket, int reason) {
  QList<Call> ended;
  for (auto it = calls_.begin(); it != calls_.end();) {
    if (it->callerSocket == socket || it->calleeSocket == socket ||
        (it->phase == 5 && it->callee == sessions_.value(socket))) {
      ended.append(*it);
      it = calls_.erase(it);
    } else {
      ++it;
    }
  }
  for (const Call &c : ended) {
    const QString gone = c.callerSocket == socket ? c.caller : c.callee;
    const QString other = gone == c.caller ? c.callee : c.caller;
    for (QWebSocket *link : accountLinks_.values(other))
      if (link != socket) send(link, imHubCallEnded(c.callId, reason));
  }
}

void ImHub::handleMedia(QWebSocket *socket, const QByteArray &bytes) {
  if (sessionGone(socket)) return;
  // Kind, id length, id: enough to find the call; the rest is the parties' matter.
  const int n = bytes.size() >= 2 ? quint8(bytes[1]) : 0;
  const QString callId = (n >= 1 && n <= 64 && bytes.size() >= 2 + n) ? QString::fromLatin1(bytes.constData() + 2, n) : QString();
  const auto it = calls_.constFind(callId);
  if (it == calls_.constEnd() || it->phase != 6 || (socket != it->callerSocket && socket != it->calleeSocket)) {
    ++refusedMedia_;
    return;
  }
  QWebSocket *peer = socket == it->callerSocket ? it->calleeSocket : it->callerSocket;
  // A peer behind takes a later picture instead: his link is not closed for a call.
  if (unsentAbove(peer, kMaxUnsentBytes / 4)) return;
  ++relayedMedia_;
  // Behind what waits for the turn's commit for that link (a call's
  // "accepted" before its media); at once otherwise.
  if (batchOpen_ && std::any_of(waiting_.begin(), waiting_.end(), [peer](const Waiting &w) { return w.socket == peer; }))
    return waiting_.push_back({peer, {}, bytes, {}});
  peer->sendBinaryMessage(bytes);
}
