// Contacts on the messaging host: requests from the signed-in account,
// answers by their addressee only, removals that end a pair for both, and
// members put into groups, each told to the other member through the queue.
#include "Clock.h"
#include "ImAccountBook.h"
#include "ImHub.h"
#include <QDateTime>
#include <QJsonObject>
#include <QUuid>
#include <QWebSocket>

// Builds the record that lets a repeated operation be recognised: the acting account, the client's
// id for the operation, the answer to give again and the time. Callers hand it to the store in the
// same call as the change itself. Without an opId there is no record, and they pass a null pointer
// instead.
std::optional<ImHubStore::Done> ImHub::doneAs(const QString &account, const QString &opId,
                                              const QJsonObject &answer) const {
  if (opId.isEmpty()) return std::nullopt;
  return ImHubStore::Done{account, opId, answer, Clock::instance().now()};
}

// True means the frame has been dealt with and the caller must stop, whether it was refused for a
// malformed opId or given the stored answer. False means the id is well formed and has no answer
// on record, so the operation may run.
bool ImHub::answeredBefore(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  // Every group and contact operation carries its client's id: a repeat
  // (the member's retry, on this link or a new one) is known by it.
  const QString opId = frame.value(QStringLiteral("opId")).toString();
  if (!isValidId(opId)) {
    fail(socket, seq, "badRequest");
    return true;
  }
  const std::optional<QJsonObject> first = hubStore_.opAnswer(sessions_.value(socket), opId, Clock::instance().now());
  if (!first) return false;
  // The stored answer goes out under the repeat's own seq, so the client can match it to the frame
  // it has just sent.
  reply(socket, seq, *first);
  return true;
}

// Looks up the same record as answeredBefore but refuses nothing: with no answer on record it
// sends nothing and returns false, leaving the caller to report its error.
bool ImHub::answerIfDone(QWebSocket *socket, const QJsonObject &frame) {
  const std::optional<QJsonObject> first = hubStore_.opAnswer(
      sessions_.value(socket), frame.value(QStringLiteral("opId")).toString(), Clock::instance().now());
  if (first) reply(socket, frame.value(QStringLiteral("seq")), *first);
  return first.has_value();
}

void ImHub::doContactOp(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  const QString op = frame.value(QStringLiteral("op")).toString();
  // The acting member is the socket's signed-in account, whatever the frame says.
  const QString me = sessions_.value(socket);
  const QString other = frame.value(QStringLiteral("account")).toString();
  // This comes before the checks below because the first run has changed what they see: a repeated
  // contactRequest whose pair has since become contacts would get "exists" instead of its first
  // answer.
  if (answeredBefore(socket, frame)) return;
  const QString opId = frame.value(QStringLiteral("opId")).toString();
  // Stays empty on success; otherwise it holds the code the client is sent.
  QString refused;
  if (op == QLatin1String("contactRequest")) {
    const QJsonValue message = frame.value(QStringLiteral("message"));
    // The message may be left out, which reads as an empty text below, but a JSON null or a number
    // is refused.
    if (!(message.isUndefined() || message.isString())) return fail(socket, seq, "badRequest");
    refused = requestContact(me, other, message.toString(), opId);
  } else if (op == QLatin1String("contactAccept")) {
    refused = answerContactRequest(me, other, true, opId);
  } else if (op == QLatin1String("contactReject")) {
    refused = answerContactRequest(me, other, false, opId);
  } else {
    // Whatever op is not one of the three above ends here as a removal, so a new op sent to this
    // method needs its own branch first.
    refused = removeContact(me, other, opId);
  }
  // After a store failure the record is looked up once more: if this opId has an answer by now,
  // the member gets that rather than an error.
  if (refused == QLatin1String("serverError") && answerIfDone(socket, frame)) return;
  if (!refused.isEmpty()) return fail(socket, seq, refused);
  reply(socket, seq);
}

// Delivery runs from the event loop with its own copy of the items, after the current call has
// returned. In doContactOp the actor's reply is therefore issued before the other member's event
// is delivered.
void ImHub::queueEvents(QList<ImHubStore::Queued> items) {
  QMetaObject::invokeMethod(this, [this, items]() { deliver(items); }, Qt::QueuedConnection);
}

// Kind 7 alone is not enough: sendCommand puts it on whatever action it is given, and just this
// one action counts here. A body without a kind reads as 0 and fails.
bool ImHub::isHostCommand(const QJsonObject &body) {
  return body.value(QStringLiteral("kind")).toInt() == 7 && body.value(QStringLiteral("action")).toString() == kCircleJoinChanged;
}

void ImHub::sendCommand(const QString &actor, const QStringList &to, const QString &action, const QJsonObject &ext) {
  QList<ImHubStore::Queued> all;
  for (const QString &account : to) {
    if (account == actor || !accounts_.exists(account)) continue;
    // Every recipient's copy has its own id and is stored separately, so a failed store drops that
    // copy and the loop goes on. An account listed twice in the recipients gets two messages.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QList<ImHubStore::Queued> items{{account,
                                     {{"op", "msg"}, {"id", id}, {"from", kHostSender}, {"to", account}, {"chatType", 0},
                                      {"time", QDateTime::currentMSecsSinceEpoch()},
                                      {"body", QJsonObject{{"kind", 7}, {"action", action}}}, {"ext", ext}},
                                     0}};
    if (hubStore_.storeMessage(QString(), kHostSender, id, account, 0, items) == ImHubStore::Stored::Done) all += items;
  }
  if (!all.isEmpty()) queueEvents(all);
}

// Returns an empty string on success, else the refusal code. The length limit counts UTF-16 units,
// so an emoji outside the basic plane uses two; a message exactly at the limit passes.
QString ImHub::requestContact(const QString &from, const QString &to, const QString &message, const QString &opId) {
  if (!ImAccountBook::isValidAccount(from) || !ImAccountBook::isValidAccount(to) || from == to ||
      message.size() > kMaxContactMessage)
    return QStringLiteral("badRequest");
  // A robot gets the same answer as an account that does not exist.
  if (!accounts_.exists(to) || robots_.contains(to)) return QStringLiteral("noAccount");
  if (hubStore_.areContacts(from, to)) return QStringLiteral("exists");
  // A request asked again replaces the one still queued.
  QList<ImHubStore::Queued> items{
      {to, {{"op", "contactRequest"}, {"from", from}, {"message", message}}, 0, requestKey(from)}};
  const std::optional<ImHubStore::Done> done = doneAs(from, opId, {});
  switch (hubStore_.addRequest(from, to, message, items, done ? &*done : nullptr)) {
    case 1: queueEvents(items); return {};
    case ImHubStore::kRefused: return MemberLedger::kRefusalCode;
    default: return QStringLiteral("serverError");
  }
}

QString ImHub::answerContactRequest(const QString &addressee, const QString &requester, bool accept,
                                   const QString &opId) {
  if (!ImAccountBook::isValidAccount(addressee) || !ImAccountBook::isValidAccount(requester))
    return QStringLiteral("badRequest");
  // Only the member a request was sent to answers it; the requester is told.
  QList<ImHubStore::Queued> items{
      {requester, {{"op", accept ? "contactAccepted" : "contactRejected"}, {"from", addressee}}, 0}};
  const std::optional<ImHubStore::Done> done = doneAs(addressee, opId, {});
  // The store takes the requester first, while this method takes the addressee first. Both are
  // plain strings, so the compiler would not notice a swap.
  switch (hubStore_.answerRequest(requester, addressee, accept, items, done ? &*done : nullptr)) {
    case 1: queueEvents(items); return {};
    case 0: return QStringLiteral("noRequest");
    case ImHubStore::kRefused: return MemberLedger::kRefusalCode;
    default: return QStringLiteral("serverError");
  }
}

// The other account's existence is not checked here; the store's result decides, and 0 becomes
// "noContact".
QString ImHub::removeContact(const QString &account, const QString &other, const QString &opId) {
  if (!ImAccountBook::isValidAccount(account) || !ImAccountBook::isValidAccount(other)) return QStringLiteral("badRequest");
  QList<ImHubStore::Queued> items{{other, {{"op", "contactRemoved"}, {"from", account}}, 0}};
  const std::optional<ImHubStore::Done> done = doneAs(account, opId, {});
  switch (hubStore_.removePair(account, other, items, done ? &*done : nullptr)) {
    case 1: queueEvents(items); return {};
    case 0: return QStringLiteral("noContact");
    case ImHubStore::kRefused: return MemberLedger::kRefusalCode;
    default: return QStringLiteral("serverError");
  }
}

// False covers an unknown group, a present member, an unknown account and a failed save alike, so
// the caller cannot tell them apart.
bool ImHub::inviteMember(const QString &groupId, const QString &account) {
  std::optional<SeedData::Group> g = hubStore_.group(groupId);
  if (!g || g->members.contains(account) || !accounts_.exists(account)) return false;
  // Copied before the append so that the newcomer is not in it. With A and B in the group and C
  // invited, C gets groupJoined, A and B get groupUpdated, and both events are built from the
  // group of three.
  const QStringList before = g->members;
  g->members.append(account);
  // The group held here is a local value, so the new member counts only once saved; nobody is told
  // before that.
  if (!hubStore_.saveGroup(*g)) return false;
  groupEvent(*g, {account}, QStringLiteral("groupJoined"));
  groupEvent(*g, before, QStringLiteral("groupUpdated"));
  return true;
}
