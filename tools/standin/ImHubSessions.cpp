// A messaging link lasts no longer than the API session it signed in with:
// when that session ends (a password change, a sign-out, the least recently
// used one ended beyond the share, a replaced one at its end) the link is
// closed with kSessionEndedCloseCode, and a frame that comes from it after
// the end is not acted on, and an upload ticket asked on it serves no more.
// The sessions tell their ends (AccountRoutes::
// watchSessionEnds); a replaced one is checked again when its grace is over,
// and every link's session when a token's idle limit comes.
#include "AccountRoutes.h"
#include "Clock.h"
#include "Dispatch.h"
#include "ImHub.h"
#include <QWebSocket>
#include <algorithm>

namespace {
// Timers of the real clock hold at most this long (QTimer's milliseconds are
// an int); a later end is checked again then.
constexpr qint64 kLongestSessionWaitSeconds = 24 * 3600;
}  // namespace

void ImHub::sessionMayEnd(const QString &key, qint64 at) {
  // Its upload tickets end with it, at once: a ticket asked before a
  // password change uploads nothing after it.
  {
    std::lock_guard<std::mutex> lock(ticketMutex_);
    for (const QString &ticket : sessionTickets_.values(key)) expireTicket(ticket, double(at));
  }
  QMetaObject::invokeMethod(this, [this, key, at]() { scheduleSessionCheck(key, at); }, Qt::QueuedConnection);
}

void ImHub::holdSession(QWebSocket *socket, const QString &key) {
  if (key.isEmpty()) return;
  linkSessions_.insert(socket, key);
  sessionLinks_.insert(key, socket);
  scheduleSessionCheck(key, AccountRoutes::sessionEndsBy(store_, key));
}

QString ImHub::releaseSession(QWebSocket *socket) {
  const QString key = linkSessions_.take(socket);
  if (key.isEmpty()) return key;
  sessionLinks_.remove(key, socket);
  if (!sessionLinks_.contains(key)) Dispatch::cancel(sessionChecks_.take(key).second);
  return key;
}

void ImHub::scheduleSessionCheck(const QString &key, qint64 at) {
  // Only sessions a link holds are watched; one timer a session, for its
  // earliest end.
  if (!sessionLinks_.contains(key)) return;
  const qint64 now = qint64(Clock::instance().now());
  if (at <= now) return checkSession(key);
  auto it = sessionChecks_.find(key);
  if (it != sessionChecks_.end()) {
    if (it->first <= at) return;
    Dispatch::cancel(it->second);
  }
  const qint64 wait = std::min(at - now, kLongestSessionWaitSeconds);
  // One that fires early finds the session live and waits again.
  const quint64 timer = Dispatch::after(double(wait), this, [this, key]() {
    sessionChecks_.remove(key);
    checkSession(key);
  });
  sessionChecks_.insert(key, {now + wait, timer});
}

void ImHub::checkSession(const QString &key) {
  const qint64 endsBy = AccountRoutes::sessionEndsBy(store_, key);
  if (endsBy > 0) return scheduleSessionCheck(key, endsBy);
  const QList<QWebSocket *> links = sessionLinks_.values(key);
  for (QWebSocket *socket : links) endLink(socket);
}

bool ImHub::sessionGone(QWebSocket *socket) {
  const auto it = linkSessions_.constFind(socket);
  if (it == linkSessions_.constEnd() || AccountRoutes::sessionEndsBy(store_, *it) > 0) return false;
  endLink(socket);
  return true;
}

void ImHub::endLink(QWebSocket *socket) {
  closeSignedIn(socket, QWebSocketProtocol::CloseCode(kSessionEndedCloseCode), QStringLiteral("session ended"));
}
