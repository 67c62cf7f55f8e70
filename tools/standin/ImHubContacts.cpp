// Contacts on the messaging host: requests from the signed-in account,
// answers by their addressee only, removals that end a pair for both, and
// members put into groups, each told to the other member through the queue.
#include "ImAccountBook.h"
#include "ImHub.h"
#include <QDateTime>
#include <QJsonObject>
#include <QUuid>
#include <QWebSocket>

void ImHub::doContactOp(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  const QString op = frame.value(QStringLiteral("op")).toString();
  // The acting member is the socket's signed-in account, whatever the frame says.
  const QString me = sessions_.value(socket);
  const QString other = frame.value(QStringLiteral("account")).toString();
  QString refused;
  if (op == QLatin1String("contactRequest")) {
    const QJsonValue message = frame.value(QStringLiteral("message"));
    if (!(message.isUndefined() || message.isString())) return fail(socket, seq, "badRequest");
    refused = requestContact(me, other, message.toString());
  } else if (op == QLatin1String("contactAccept")) {
    refused = answerContactRequest(me, other, true);
  } else if (op == QLatin1String("contactReject")) {
    refused = answerContactRequest(me, other, false);
  } else {
    refused = removeContact(me, other);
  }
  if (!refused.isEmpty()) return fail(socket, seq, refused);
  reply(socket, seq);
}

void ImHub::queueEvents(QList<ImHubStore::Queued> items) {
  QMetaObject::invokeMethod(this, [this, items]() { deliver(items); }, Qt::QueuedConnection);
}

bool ImHub::isHostCommand(const QJsonObject &body) {
  return body.value(QStringLiteral("kind")).toInt() == 7 && body.value(QStringLiteral("action")).toString() == kCircleJoinChanged;
}

void ImHub::sendCommand(const QString &actor, const QStringList &to, const QString &action, const QJsonObject &ext) {
  QList<ImHubStore::Queued> all;
  for (const QString &account : to) {
    if (account == actor || !accounts_.exists(account)) continue;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QList<ImHubStore::Queued> items{{account,
                                     {{"op", "msg"}, {"id", id}, {"from", kHostSender}, {"to", account}, {"chatType", 0},
                                      {"time", QDateTime::currentMSecsSinceEpoch()},
                                      {"body", QJsonObject{{"kind", 7}, {"action", action}}}, {"ext", ext}},
                                     0}};
    bool duplicate = false;
    if (hubStore_.storeMessage(kHostSender, id, account, 0, items, &duplicate) && !duplicate) all += items;
  }
  if (!all.isEmpty()) queueEvents(all);
}

QString ImHub::requestContact(const QString &from, const QString &to, const QString &message) {
  if (!ImAccountBook::isValidAccount(from) || !ImAccountBook::isValidAccount(to) || from == to ||
      message.size() > kMaxContactMessage)
    return QStringLiteral("badRequest");
  if (!accounts_.exists(to) || robots_.contains(to)) return QStringLiteral("noAccount");
  if (hubStore_.areContacts(from, to)) return QStringLiteral("exists");
  QList<ImHubStore::Queued> items{{to, {{"op", "contactRequest"}, {"from", from}, {"message", message}}, 0}};
  if (!hubStore_.addRequest(from, to, message, items)) return QStringLiteral("serverError");
  queueEvents(items);
  return {};
}

QString ImHub::answerContactRequest(const QString &addressee, const QString &requester, bool accept) {
  if (!ImAccountBook::isValidAccount(addressee) || !ImAccountBook::isValidAccount(requester))
    return QStringLiteral("badRequest");
  // Only the member a request was sent to answers it; the requester is told.
  QList<ImHubStore::Queued> items{
      {requester, {{"op", accept ? "contactAccepted" : "contactRejected"}, {"from", addressee}}, 0}};
  switch (hubStore_.answerRequest(requester, addressee, accept, items)) {
    case 1: queueEvents(items); return {};
    case 0: return QStringLiteral("noRequest");
    default: return QStringLiteral("serverError");
  }
}

QString ImHub::removeContact(const QString &account, const QString &other) {
  if (!ImAccountBook::isValidAccount(account) || !ImAccountBook::isValidAccount(other)) return QStringLiteral("badRequest");
  QList<ImHubStore::Queued> items{{other, {{"op", "contactRemoved"}, {"from", account}}, 0}};
  switch (hubStore_.removePair(account, other, items)) {
    case 1: queueEvents(items); return {};
    case 0: return QStringLiteral("noContact");
    default: return QStringLiteral("serverError");
  }
}

bool ImHub::inviteMember(const QString &groupId, const QString &account) {
  std::optional<SeedData::Group> g = hubStore_.group(groupId);
  if (!g || g->members.contains(account) || !accounts_.exists(account)) return false;
  const QStringList before = g->members;
  g->members.append(account);
  if (!hubStore_.saveGroup(*g)) return false;
  groupEvent(*g, {account}, QStringLiteral("groupJoined"));
  groupEvent(*g, before, QStringLiteral("groupUpdated"));
  return true;
}
