#include "ImHub.h"
#include "AccountRoutes.h"
#include "Clock.h"
#include "ImAccountBook.h"
#include "MeRoutes.h"
#include "PrivateFiles.h"
#include "StandinStore.h"
#include "UnnamedUploads.h"
#include "WholeText.h"
#include <QSet>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUuid>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <cmath>
#include <vector>

namespace {
QString imHubRandomName() {
  QString out;
  for (int i = 0; i < 4; ++i) out += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
  return out;
}
qint64 imHubNowMs() { return QDateTime::currentMSecsSinceEpoch(); }

QString imHubSocketKey(const QWebSocket *socket) { return QString::number(quintptr(socket), 16); }

// The names of the files a message body's attachment fields point at, under
// the host's files address `prefix` (bodyProblem has checked them).
QStringList imHubAttachmentNames(const QJsonObject &body, const QString &prefix) {
  const int kind = body.value(QStringLiteral("kind")).toInt();
  if (kind != 2 && kind != 3 && kind != 5 && kind != 6) return {};
  QStringList names;
  for (const char *key : {"url", "thumbUrl"}) {
    const QString url = body.value(QLatin1String(key)).toString();
    if (url.startsWith(prefix) && url.size() > prefix.size()) names << url.mid(prefix.size());
  }
  return names;
}
}  // namespace

bool ImHub::isValidId(const QString &id) {
  static const QRegularExpression re = wholeTextPattern(QStringLiteral("[A-Za-z0-9_\\-]{1,64}"));
  return re.match(id).hasMatch();
}

ImHub::ImHub(ImAccountBook &accounts, StandinStore &store, QObject *parent)
    : QObject(parent), accounts_(accounts), store_(store), hubStore_(store.dataDir()),
      server_(new QWebSocketServer(QStringLiteral("standin"), QWebSocketServer::NonSecureMode, this)),
      listener_(makeListener()) {
  connect(server_, &QWebSocketServer::newConnection, this, &ImHub::accept);
  // The gate's time to sign in covers the handshake too.
  server_->setHandshakeTimeout(-1);
  deadline_ = new QTimer(this);
  deadline_->setSingleShot(true);
  connect(deadline_, &QTimer::timeout, this, &ImHub::closeOverdue);
  parkedTimer_ = new QTimer(this);
  parkedTimer_->setSingleShot(true);
  connect(parkedTimer_, &QTimer::timeout, this, &ImHub::takeParked);
  // Attachments are the members' alone: a 0700 folder of 0600 files; what a
  // killed upload left half written goes at the start.
  PrivateFiles::makePrivateDir(fileDirectory());
  PrivateFiles::removeStaleTemporariesIn(fileDirectory());
  loadFixtures();
}

ImHub::~ImHub() { close(); }

void ImHub::loadFixtures() {
  const QDir dir(SeedData::fixtureDir());
  QFile words(dir.filePath(QStringLiteral("sensitive-words.txt")));
  if (words.open(QIODevice::ReadOnly)) {
    for (const QString &line : QString::fromUtf8(words.readAll()).split(QLatin1Char('\n'))) {
      const QString w = line.trimmed();
      if (!w.isEmpty() && !w.startsWith(QLatin1Char('#'))) sensitiveWords_.append(w);
    }
  }
  QFile robots(dir.filePath(QStringLiteral("robots.json")));
  if (robots.open(QIODevice::ReadOnly)) {
    for (const QJsonValue &v : QJsonDocument::fromJson(robots.readAll()).array()) {
      const QJsonObject o = v.toObject();
      Robot r;
      r.account = o.value("account").toString();
      if (!ImAccountBook::isValidAccount(r.account)) continue;
      r.nickname = o.value("nickname").toString();
      r.menuTitle = o.value("menu").toObject().value("title").toString();
      for (const QJsonValue &c : o.value("menu").toObject().value("list").toArray()) r.choices.append(c.toString());
      const QJsonObject answers = o.value("answers").toObject();
      for (auto it = answers.begin(); it != answers.end(); ++it) r.answers.insert(it.key(), it.value().toString());
      robots_.insert(r.account, r);
    }
  }
}

bool ImHub::isOnline(const QString &account) const {
  std::lock_guard<std::mutex> lock(onlineMutex_);
  return online_.value(account) > 0;
}

void ImHub::setAccount(QWebSocket *socket, const QString &account) {
  const QString before = sessions_.value(socket);
  if (before == account) return;
  sessions_.insert(socket, account);
  if (!before.isEmpty()) accountLinks_.remove(before, socket);
  if (!account.isEmpty()) accountLinks_.insert(account, socket);
  std::lock_guard<std::mutex> lock(onlineMutex_);
  if (!before.isEmpty() && --online_[before] <= 0) online_.remove(before);
  if (!account.isEmpty()) ++online_[account];
}

void ImHub::handleClosed(QWebSocket *socket) {
  if (!sessions_.contains(socket)) return;
  if (const quint64 id = connectionOf(socket)) {
    held_.remove(id);
    letGo(id);
  }
  readers_.remove(socket);
  offline_.remove(socket);
  releaseSession(socket);
  socketFailures_.forget(imHubSocketKey(socket));
  endCallsOf(socket, 6);
  setAccount(socket, QString());
  sessions_.remove(socket);
  socket->disconnect(this);
}

void ImHub::send(QWebSocket *socket, const QJsonObject &frame) {
  writeText(socket, QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

void ImHub::reply(QWebSocket *socket, const QJsonValue &seq, const QJsonObject &fields) {
  QJsonObject frame = fields;
  frame.insert(QStringLiteral("op"), QStringLiteral("reply"));
  frame.insert(QStringLiteral("seq"), seq);
  frame.insert(QStringLiteral("ok"), true);
  send(socket, frame);
}

void ImHub::fail(QWebSocket *socket, const QJsonValue &seq, const QString &code) {
  send(socket, {{"op", "reply"}, {"seq", seq}, {"ok", false}, {"code", code}});
}

void ImHub::handleText(QWebSocket *socket, const QString &text) {
  if (sessionGone(socket)) return;
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return fail(socket, QJsonValue(), "badRequest");
  const QJsonObject frame = doc.object();
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  if (!seq.isDouble()) return fail(socket, QJsonValue(), "badRequest");
  const QString op = frame.value(QStringLiteral("op")).toString();
  // A frame read from a link its sender has reset or closed is one he gave
  // up on, was told had failed, and may have changed his mind about: it is
  // dropped unanswered (the link goes once the rest it holds is read). He
  // sends again what he still wants, under its id. Only what ends or
  // confirms is taken from a closing link: an app sends a sign-out, a call's
  // end or a confirmation just before it closes its link, and not taking
  // them would leave a session or a call live, or the queue unconfirmed.
  const bool endsOrConfirms = op == QLatin1String("logout") || op == QLatin1String("callEnd") || op == QLatin1String("ack");
  if (!endsOrConfirms && !canAnswer(socket)) return;
  if (op == QLatin1String("register")) return doRegister(socket, frame);
  if (op == QLatin1String("login")) return doLogin(socket, frame);
  if (op == QLatin1String("ping")) return reply(socket, seq);
  if (sessions_.value(socket).isEmpty() && (op == "logout" || op == "msg" || op == "ack" || op == "receipt" ||
                                            op == "upload" || op == "pushOptions" || op == "groups" ||
                                            op == "groupInfo" || op == "contacts" || op == "robots" || op == "leaveRoom" ||
                                            op == "contactRequest" || op == "contactAccept" ||
                                            op == "contactReject" || op == "contactRemove" ||
                                            op == "callStart" || op == "callAnswer" || op == "callEnd" ||
                                            op.startsWith(QLatin1String("group"))))
    return fail(socket, seq, "notLoggedIn");
  if (op == QLatin1String("logout")) return doLogout(socket, frame);
  if (op == QLatin1String("msg")) return doMessage(socket, frame);
  if (op == QLatin1String("ack")) return doAck(socket, frame);
  if (op == QLatin1String("receipt")) return doReceipt(socket, frame);
  if (op == QLatin1String("upload")) return doUpload(socket, frame);
  if (op == QLatin1String("pushOptions")) return doPushOptions(socket, frame);
  if (op == QLatin1String("groups")) return doGroups(socket, frame);
  if (op == QLatin1String("groupInfo")) return doGroupInfo(socket, frame);
  if (op == QLatin1String("contacts")) return doContacts(socket, frame);
  if (op == QLatin1String("contactRequest") || op == QLatin1String("contactAccept") ||
      op == QLatin1String("contactReject") || op == QLatin1String("contactRemove"))
    return doContactOp(socket, frame);
  if (op == QLatin1String("groupCreate") || op == QLatin1String("groupRename") || op == QLatin1String("groupAdd") ||
      op == QLatin1String("groupRemove") || op == QLatin1String("groupDissolve") || op == QLatin1String("groupQuit") ||
      op == QLatin1String("groupMute"))
    return doGroupOp(socket, frame);
  if (op == QLatin1String("robots")) return doRobots(socket, frame);
  if (op == QLatin1String("callStart")) return doCallStart(socket, frame);
  if (op == QLatin1String("callAnswer")) return doCallAnswer(socket, frame);
  if (op == QLatin1String("callEnd")) return doCallEnd(socket, frame);
  if (op == QLatin1String("leaveRoom")) return fail(socket, seq, "noRoom");  // the stand-in keeps no rooms
  fail(socket, seq, "unknownOp");
}

QString ImHub::signInFailed(QWebSocket *socket, const QString &code) {
  const double now = Clock::instance().now();
  const QString key = imHubSocketKey(socket);
  const QString source = socket->peerAddress().toString();
  const bool over = socketFailures_.locked(key, now) || sourceFailures_.locked(source, now);
  socketFailures_.record(key, now);
  sourceFailures_.record(source, now);
  return over ? QStringLiteral("tooManyAttempts") : code;
}

QString ImHub::checkSignIn(QWebSocket *socket, const QString &account, const QJsonObject &frame, QString *sessionKey) {
  if (frame.value(QStringLiteral("appKey")).toString().isEmpty() || !ImAccountBook::isValidAccount(account))
    return QStringLiteral("badRequest");
  const double now = Clock::instance().now();
  socketFailures_.expire(now);
  sourceFailures_.expire(now);
  // Everyone shares the messaging password; only the member's own live session
  // proves who is asking, and it always does, whatever others tried in his
  // name. Anything else counts against the socket and address that sent it.
  // A replaced session serves only what was under way: no new sign-in.
  const AccountRoutes::Session session =
      AccountRoutes::sessionForSignIn(store_, frame.value(QStringLiteral("token")).toString());
  if (session.member.isEmpty() || session.member != account) return signInFailed(socket, QStringLiteral("badToken"));
  if (sessionKey) *sessionKey = session.key;
  return {};
}

void ImHub::doRegister(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  const QString account = frame.value(QStringLiteral("account")).toString();
  if (const QString refused = checkSignIn(socket, account, frame); !refused.isEmpty()) return fail(socket, seq, refused);
  switch (accounts_.registerAccount(account, frame.value(QStringLiteral("password")).toString())) {
    case ImAccountBook::Result::Ok: return reply(socket, seq);
    case ImAccountBook::Result::Exists: return fail(socket, seq, "exists");
    case ImAccountBook::Result::Invalid: return fail(socket, seq, "badRequest");
    default: return fail(socket, seq, "serverError");
  }
}

void ImHub::doLogin(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  const QString account = frame.value(QStringLiteral("account")).toString();
  if (!sessions_.value(socket).isEmpty()) return fail(socket, seq, "alreadyLoggedIn");
  QString sessionKey;
  if (const QString refused = checkSignIn(socket, account, frame, &sessionKey); !refused.isEmpty())
    return fail(socket, seq, refused);
  switch (accounts_.verify(account, frame.value(QStringLiteral("password")).toString())) {
    case ImAccountBook::Result::Ok: break;
    case ImAccountBook::Result::NoAccount: return fail(socket, seq, "noAccount");
    case ImAccountBook::Result::BadPassword: return fail(socket, seq, signInFailed(socket, "badPassword"));
    default: return fail(socket, seq, "badRequest");
  }
  // The newest sign-in wins; at a full bound its older link's place is the
  // one it takes, before the gate looks for room.
  kick(account);
  // One waiting apart, beyond the bounds, gets in only where room is made;
  // else it hears why and goes (the gate has forgotten it already).
  std::vector<quint64> evicted;
  const quint64 connection = connectionOf(socket);
  const bool in = gate_.signedIn(connection, &evicted);
  for (quint64 gone : evicted) closeConnection(gone);
  if (!in) {
    fail(socket, seq, "hostBusy");
    return closeSignedIn(socket, QWebSocketProtocol::CloseCode(kHostBusyCloseCode), QStringLiteral("host busy"));
  }
  setAccount(socket, account);
  // The link lasts no longer than the session it signed in with.
  holdSession(socket, sessionKey);
  QJsonArray contacts;
  for (const QString &c : hubStore_.contactsOf(account)) contacts.append(c);
  reply(socket, seq, {{"account", account}, {"loginTime", imHubNowMs()}, {"contacts", contacts}});
  if (robotGreetings_) greetFromRobots(account);
  // Only a copy that has not taken them yet gets the kept greetings again:
  // one whose member deleted the robot's chat does not.
  sendQueue(socket, account, frame.value(QStringLiteral("freshStore")).toBool());
}

QString ImHub::groupKey(const QString &groupId) { return QStringLiteral("group:") + groupId; }

QString ImHub::requestKey(const QString &from) { return QStringLiteral("request:") + from; }

void ImHub::sendQueue(QWebSocket *socket, const QString &account, bool freshStore) {
  // Everything still unconfirmed, oldest first, in frames of a bounded count
  // and size (the client refuses frames above 4 MB; one too many would cut the
  // account off for good); the last one says so (an empty queue gives one
  // empty last frame). Every item fits alone: doMessage refuses larger ones.
  // The frames go as the link takes them (offlineMore): a queue of any size
  // holds one frame of the host's memory, whoever signs in how often.
  Offline &o = offline_[socket];
  o = Offline{};
  o.account = account;
  // Only a copy that has not taken them yet gets the kept greetings again.
  if (freshStore) o.greetings = hubStore_.greetingsFor(account);
  sendOfflineBatch(socket);
}

void ImHub::sendOfflineBatch(QWebSocket *socket) {
  // What the turn stored, and what waits for it, goes first: the queue is
  // read as committed.
  if (batchOpen_) settle();
  auto o = offline_.find(socket);
  if (o == offline_.end() || o->done) return;
  o->posted = false;
  // A link closed for what it left unread takes nothing more.
  if (const auto r = readers_.constFind(socket); r == readers_.constEnd() || r->closed) return;
  bool more = false;
  QList<ImHubStore::Queued> batch = hubStore_.queuedAfter(o->account, o->after, kOfflineBatch, kOfflineBatchBytes, &more);
  if (!batch.isEmpty()) o->after = batch.last().qid;
  for (const ImHubStore::Queued &q : batch) {
    const QString op = q.frame.value(QStringLiteral("op")).toString();
    if (op == QLatin1String("contactRequest")) o->requestsSent.insert(q.frame.value(QStringLiteral("from")).toString());
    // A greeting still queued comes with its qid; the kept copy stays home.
    if (!o->greetings.isEmpty() && op == QLatin1String("msg")) {
      const QString id = q.frame.value(QStringLiteral("id")).toString();
      o->greetings.removeIf([&](const QJsonObject &g) { return g.value(QStringLiteral("id")).toString() == id; });
    }
  }
  if (!more) {
    // Requests still waiting for this member's answer come with every
    // sign-in, so each copy he signs in on lists them, not only the one that
    // was online when they came (no qid: nothing to confirm, they stay until
    // answered); then the kept greetings (no qid: a copy that has one drops
    // it by its id).
    for (const auto &[from, message] : hubStore_.requestsFor(o->account))
      if (!o->requestsSent.contains(from))
        batch.append({o->account, QJsonObject{{"op", "contactRequest"}, {"from", from}, {"message", message}}, 0});
    for (const QJsonObject &greeting : std::exchange(o->greetings, {})) batch.append({o->account, greeting, 0});
    o->done = true;
  }
  const qint64 unsentBefore = unsentBytes(socket);
  QByteArray items;
  int count = 0;
  auto flush = [&](bool last) {
    const QByteArray frame = R"({"op":"offline","items":[)" + items + R"(],"last":)" + (last ? "true" : "false") + "}";
    socket->sendTextMessage(QString::fromUtf8(frame));
    items.clear();
    count = 0;
  };
  for (const ImHubStore::Queued &q : batch) {
    const QByteArray item = QJsonDocument(q.frame).toJson(QJsonDocument::Compact);
    if (count > 0 && (count >= kOfflineBatch || items.size() + 1 + item.size() > kOfflineBatchBytes)) flush(false);
    if (count > 0) items += ',';
    items += item;
    ++count;
  }
  const bool last = o->done;
  if (count > 0 || last) flush(last);
  queueWritten(socket, unsentBefore);
  if (!last) offlineMore(socket);
}

void ImHub::offlineMore(QWebSocket *socket) {
  auto o = offline_.find(socket);
  if (o == offline_.end() || o->done || o->posted || unsentBytes(socket) >= kOfflineRefillBytes) return;
  o->posted = true;
  // At the next turn: this may run inside a write or a confirmation.
  QMetaObject::invokeMethod(
      this, [this, link = QPointer<QWebSocket>(socket)]() { if (link) sendOfflineBatch(link); }, Qt::QueuedConnection);
}

void ImHub::deliver(const QList<ImHubStore::Queued> &items) {
  for (const ImHubStore::Queued &item : items)
    for (QWebSocket *link : accountLinks_.values(item.account))
      if (!inOfflineBatches(link, item.qid)) send(link, item.frame);
}

bool ImHub::inOfflineBatches(QWebSocket *socket, qint64 qid) const {
  // While its sign-in's queue goes out, what is queued meanwhile comes in its
  // place there, in order; what a batch held is not sent twice.
  const auto o = offline_.constFind(socket);
  return o != offline_.constEnd() && (!o->done || (qid > 0 && qid <= o->after));
}

void ImHub::doLogout(QWebSocket *socket, const QJsonObject &frame) {
  const QString account = sessions_.value(socket);
  const QString sessionKey = releaseSession(socket);
  endCallsOf(socket, 6);
  setAccount(socket, QString());
  // Still open, it has its time to sign in again, as a new one.
  gate_.signedOut(connectionOf(socket), std::chrono::steady_clock::now());
  armDeadline();
  // The member's log-off ends this copy's session, never his other copies'.
  if (signedOut_ && !account.isEmpty() && frame.value(QStringLiteral("unbindPush")).toBool())
    signedOut_(account, sessionKey);
  reply(socket, frame.value(QStringLiteral("seq")));
}

void ImHub::doAck(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  const QJsonValue list = frame.value(QStringLiteral("qids"));
  if (!list.isArray()) return fail(socket, seq, "badRequest");
  QList<qint64> qids;
  for (const QJsonValue &v : list.toArray())
    if (v.isDouble()) qids.append(v.toInteger());
  frameRows_ = int(qids.size());
  if (!hubStore_.confirm(sessions_.value(socket), qids)) return fail(socket, seq, "serverError");
  reply(socket, seq);
  // A batch confirmed is a batch taken: the next may go.
  offlineMore(socket);
}

QString ImHub::bodyProblem(const QJsonObject &body) const {
  const QJsonValue kind = body.value(QStringLiteral("kind"));
  const double k = kind.toDouble(-1);
  if (!kind.isDouble() || k != std::floor(k) || k < 1 || k > 7) return QStringLiteral("badRequest");
  if (k == 1) {
    const QJsonValue text = body.value(QStringLiteral("text"));
    if (!text.isString()) return QStringLiteral("badRequest");
    for (const QString &w : sensitiveWords_)
      if (text.toString().contains(w, Qt::CaseInsensitive)) return QStringLiteral("sensitiveWords");
  }
  if (k == 7 && !body.value(QStringLiteral("action")).isString()) return QStringLiteral("badRequest");
  if (k == 2 || k == 3 || k == 5 || k == 6) {
    // Attachments point at files this host took, nothing else.
    const QString prefix = fileUrl(QString());
    static const QRegularExpression name = wholeTextPattern(QStringLiteral("[0-9a-f]{32}"));
    for (const char *key : {"url", "thumbUrl"}) {
      const QJsonValue v = body.value(QLatin1String(key));
      if (v.isUndefined() && QLatin1String(key) == QLatin1String("thumbUrl")) continue;
      const QString url = v.toString();
      if (url.isEmpty() && QLatin1String(key) == QLatin1String("thumbUrl")) continue;
      if (!url.startsWith(prefix) || !name.match(url.mid(prefix.size())).hasMatch() ||
          !QFile::exists(QDir(fileDirectory()).filePath(url.mid(prefix.size()))))
        return QStringLiteral("badRequest");
    }
  }
  return {};
}

void ImHub::doMessage(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  const QString from = sessions_.value(socket);
  const QString id = frame.value(QStringLiteral("id")).toString();
  const QString to = frame.value(QStringLiteral("to")).toString();
  const QJsonValue chatType = frame.value(QStringLiteral("chatType"));
  const QJsonValue body = frame.value(QStringLiteral("body"));
  const QJsonValue ext = frame.value(QStringLiteral("ext"));
  if (!ImHub::isValidId(id) || !ImAccountBook::isValidAccount(to) || !chatType.isDouble() || !body.isObject() ||
      !(ext.isUndefined() || ext.isObject()))
    return fail(socket, seq, "badRequest");
  const int type = chatType.toInt(-1);
  if (type != 0 && type != 1) return fail(socket, seq, "unsupported");
  if (const QString problem = bodyProblem(body.toObject()); !problem.isEmpty()) return fail(socket, seq, problem);
  // The host's own commands come from the host alone.
  if (isHostCommand(body.toObject())) return fail(socket, seq, "badRequest");

  const qint64 time = imHubNowMs();
  // The sender is the socket's signed-in account, whatever the frame claims.
  QJsonObject delivery{{"op", "msg"}, {"id", id},     {"from", from},           {"to", to},
                       {"chatType", type}, {"time", time}, {"body", body.toObject()}, {"ext", ext.toObject()}};
  QList<ImHubStore::Queued> items;
  const Robot *robot = nullptr;
  if (type == 0) {
    robot = robots_.contains(to) ? &robots_[to] : nullptr;
    if (!robot && !accounts_.exists(to)) return fail(socket, seq, "noAccount");
    if (!robot) items.append({to, delivery, 0});
  } else {
    const std::optional<SeedData::Group> group = hubStore_.group(to);
    if (!group || !group->members.contains(from)) return fail(socket, seq, "notMember");
    // In a group the message's sender is the group; groupSender is who wrote it.
    delivery.insert(QStringLiteral("from"), to);
    delivery.insert(QStringLiteral("groupSender"), from);
    for (const QString &m : group->members)
      if (m != from) items.append({m, delivery, 0});
  }
  frameRows_ = std::max(1, int(items.size()));
  // A frame the host took can come out longer than it went in (numbers are
  // written out in full); what could not travel in an offline frame is refused.
  if (QJsonDocument(delivery).toJson(QJsonDocument::Compact).size() > kMaxDeliveredBytes)
    return fail(socket, seq, "tooLarge");
  // Its attachments are kept for good from now (until now they were its
  // sender's unnamed uploads, swept after their hour), charged to him with
  // the message; one swept meanwhile is refused as one that never was.
  const QStringList names = imHubAttachmentNames(body.toObject(), fileUrl(QString()));
  QStringList files;
  for (const QString &name : names) files << QDir(fileDirectory()).filePath(name);
  const ImHubStore::Stored stored = hubStore_.storeMessage(from, from, id, to, type, items, files);
  switch (stored) {
    case ImHubStore::Stored::Done:
    case ImHubStore::Stored::Duplicate: break;
    case ImHubStore::Stored::Refused: return fail(socket, seq, MemberLedger::kRefusalCode);
    case ImHubStore::Stored::Gone: return fail(socket, seq, "badRequest");
    case ImHubStore::Stored::Failed: return fail(socket, seq, "serverError");
  }
  const bool duplicate = stored == ImHubStore::Stored::Duplicate;
  if (!names.isEmpty() && !duplicate)
    afterCommit([this, from, names] {
      namings_.async([store = &store_, from, names] { unnameduploads::forgetNamedAttachments(*store, from, names); });
    });
  reply(socket, seq, {{"id", id}, {"time", time}, {"delivered", !duplicate && std::any_of(items.begin(), items.end(), [this](const ImHubStore::Queued &q) { return isOnline(q.account); })}});
  if (duplicate) return;  // acknowledged again, never delivered twice
  deliver(items);
  if (robot && body.toObject().value(QStringLiteral("kind")).toInt() == 1) robotAnswer(*robot, from, body.toObject());
}

void ImHub::greetFromRobots(const QString &account) {
  // Kept for good, and queued once as any message (the first copy confirms it).
  for (const Robot &robot : robots_) {
    QJsonArray list;
    for (const QString &c : robot.choices) list.append(c);
    const QJsonObject ext{{"em_robot_message", true},
                          {"msgtype", QJsonObject{{"choice", QJsonObject{{"title", robot.menuTitle}, {"list", list}}}}}};
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QJsonObject frame{{"op", "msg"}, {"id", id}, {"from", robot.account}, {"to", account}, {"chatType", 0},
                            {"time", imHubNowMs()}, {"body", QJsonObject{{"kind", 1}, {"text", robot.menuTitle}}},
                            {"ext", ext}};
    if (!hubStore_.keepGreeting(robot.account, account, frame)) continue;
    QList<ImHubStore::Queued> items{{account, frame, 0}};
    hubStore_.storeMessage(QString(), robot.account, id, account, 0, items);
  }
}

void ImHub::robotAnswer(const Robot &robot, const QString &to, const QJsonObject &body) {
  const QString text = body.value(QStringLiteral("text")).toString().trimmed();
  QJsonObject answerBody{{"kind", 1}};
  QJsonObject ext;
  if (robot.choices.contains(text)) {
    answerBody.insert(QStringLiteral("text"), robot.answers.value(text, QStringLiteral("您选择了：") + text));
  } else {
    // Anything else gets the menu.
    QJsonArray list;
    for (const QString &c : robot.choices) list.append(c);
    answerBody.insert(QStringLiteral("text"), robot.menuTitle);
    ext = {{"em_robot_message", true}, {"msgtype", QJsonObject{{"choice", QJsonObject{{"title", robot.menuTitle}, {"list", list}}}}}};
  }
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  QList<ImHubStore::Queued> items{{to,
                                   {{"op", "msg"}, {"id", id}, {"from", robot.account}, {"to", to}, {"chatType", 0},
                                    {"time", imHubNowMs()}, {"body", answerBody}, {"ext", ext}},
                                   0}};
  if (hubStore_.storeMessage(QString(), robot.account, id, to, 0, items) == ImHubStore::Stored::Done) deliver(items);
}

void ImHub::doReceipt(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  const QString reader = sessions_.value(socket);
  // One id, or a batch of them ("ids"): a burst read at once is one frame,
  // not one per message.
  const bool batch = frame.contains(QStringLiteral("ids"));
  QStringList ids;
  if (batch) {
    const QJsonArray list = frame.value(QStringLiteral("ids")).toArray();
    if (list.isEmpty() || list.size() > kMaxReceiptBatch) return fail(socket, seq, "badRequest");
    for (const QJsonValue &v : list) ids << v.toString();
  } else {
    ids << frame.value(QStringLiteral("id")).toString();
  }
  for (const QString &id : ids)
    if (!ImHub::isValidId(id)) return fail(socket, seq, "badRequest");
  ids.removeDuplicates();
  frameRows_ = int(ids.size());
  // Only the member a one-to-one message went to can say it was read, only
  // to its sender, and once: repeats are dropped here.
  QList<ImHubStore::Queued> items;
  const qint64 now = imHubNowMs();
  int unknown = 0;
  const auto frameFor = [&](const QString &sender, const QString &id) -> std::optional<ImHubStore::Queued> {
    if (robots_.contains(sender)) return std::nullopt;
    return ImHubStore::Queued{sender, {{"op", "receipt"}, {"id", id}, {"from", reader}, {"time", now}}, 0};
  };
  if (!hubStore_.takeReceipts(reader, ids, frameFor, items, &unknown)) return fail(socket, seq, "serverError");
  // A single unknown id is refused; a batch's unknown ids are dropped, the others go.
  if (!batch && unknown > 0) return fail(socket, seq, "noMessage");
  reply(socket, seq);
  deliver(items);
}

void ImHub::doUpload(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  const QJsonValue bytes = frame.value(QStringLiteral("bytes"));
  if (!bytes.isDouble() || bytes.toDouble() < 0) return fail(socket, seq, "badRequest");
  if (bytes.toDouble() > double(kMaxUploadBytes)) return fail(socket, seq, "tooLarge");
  const double now = Clock::instance().now();
  const QString account = sessions_.value(socket);
  const QString ticket = imHubRandomName();
  {
    std::lock_guard<std::mutex> lock(ticketMutex_);
    dropOldTickets(now);
    tickets_.insert(ticket, {account, linkSessions_.value(socket), bytes.toInteger(), now + kTicketSeconds});
    ticketsByEnd_.emplace(now + kTicketSeconds, ticket);
    sessionTickets_.insert(linkSessions_.value(socket), ticket);
    // An account holds as many tickets as unnamed uploads, his oldest
    // giving way; the room each takes is judged when its bytes come.
    std::set<std::pair<double, QString>> &his = accountTickets_[account];
    his.emplace(now + kTicketSeconds, ticket);
    if (his.size() > size_t(unnameduploads::bounds().perMember)) forgetTicket(his.begin()->second);
  }
  reply(socket, seq, {{"uploadUrl", QStringLiteral("http://127.0.0.1:%1/im/upload/%2").arg(httpPort_).arg(ticket)}});
}

void ImHub::forgetTicket(QString ticket) {
  const Ticket t = tickets_.take(ticket);
  ticketsByEnd_.erase({t.expires, ticket});
  sessionTickets_.remove(t.session, ticket);
  const auto his = accountTickets_.find(t.account);
  if (his == accountTickets_.end()) return;
  his->erase({t.expires, ticket});
  if (his->empty()) accountTickets_.erase(his);
}

void ImHub::expireTicket(const QString &ticket, double at) {
  const auto it = tickets_.find(ticket);
  if (it == tickets_.end() || it->expires <= at) return;
  ticketsByEnd_.erase({it->expires, ticket});
  ticketsByEnd_.emplace(at, ticket);
  std::set<std::pair<double, QString>> &his = accountTickets_[it->account];
  his.erase({it->expires, ticket});
  his.emplace(at, ticket);
  it->expires = at;
}

void ImHub::dropOldTickets(double now) {
  while (!ticketsByEnd_.empty() && ticketsByEnd_.begin()->first <= now) forgetTicket(ticketsByEnd_.begin()->second);
}

std::optional<ImHub::Ticket> ImHub::takeTicket(const QString &ticket) {
  Ticket t;
  {
    std::lock_guard<std::mutex> lock(ticketMutex_);
    auto it = tickets_.constFind(ticket);
    if (it == tickets_.constEnd()) return std::nullopt;
    t = it.value();
    forgetTicket(ticket);
  }
  // The session is asked again here: one that ended where nobody told the
  // host (a token's idle month) ends its tickets too.
  if (Clock::instance().now() >= t.expires || AccountRoutes::sessionEndsBy(store_, t.session) <= 0) return std::nullopt;
  return t;
}

std::optional<ImHub::Ticket> ImHub::ticket(const QString &ticket) const {
  std::lock_guard<std::mutex> lock(ticketMutex_);
  auto it = tickets_.constFind(ticket);
  if (it == tickets_.constEnd() || Clock::instance().now() >= it.value().expires) return std::nullopt;
  return it.value();
}

QString ImHub::fileDirectory() const { return unnameduploads::attachmentFolder(store_); }

QString ImHub::fileUrl(const QString &name) const {
  return QStringLiteral("http://127.0.0.1:%1/im/files/").arg(httpPort_) + name;
}

void ImHub::doPushOptions(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  // The name a push shows is the sender's own, never what the frame says.
  const QString account = sessions_.value(socket);
  const QJsonObject record = MeRoutes::recordOf(store_, account);
  QString name = record.value(QStringLiteral("sName")).toVariant().toString();
  if (name.isEmpty()) name = record.value(QStringLiteral("yl3")).toVariant().toString();
  accounts_.setPushOptions(account,
                           {{"pushNickname", name},
                            {"alertStyle", frame.value(QStringLiteral("alertStyle")).toInt()},
                            {"quietMode", frame.value(QStringLiteral("quietMode")).toInt()}});
  reply(socket, seq);
}

QJsonObject ImHub::groupEntry(const SeedData::Group &g, const QString &forAccount) {
  QJsonArray members;
  for (const QString &m : g.members) members.append(m);
  return {{"groupId", g.groupId}, {"title", g.title},       {"owner", g.owner},
          {"isPublic", g.isPublic}, {"members", members}, {"muted", hubStore_.isMuted(g.groupId, forAccount)}};
}

void ImHub::doGroups(QWebSocket *socket, const QJsonObject &frame) {
  const QString account = sessions_.value(socket);
  QJsonArray mine;
  for (const SeedData::Group &g : hubStore_.groups())
    if (g.members.contains(account)) mine.append(groupEntry(g, account));
  reply(socket, frame.value(QStringLiteral("seq")), {{"groups", mine}});
}

void ImHub::doGroupInfo(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  const QString account = sessions_.value(socket);
  const std::optional<SeedData::Group> g = hubStore_.group(frame.value(QStringLiteral("groupId")).toString());
  // A private group shows itself to its members only.
  if (!g || (!g->isPublic && !g->members.contains(account))) return fail(socket, seq, "noGroup");
  reply(socket, seq, {{"group", groupEntry(*g, account)}});
}

void ImHub::doContacts(QWebSocket *socket, const QJsonObject &frame) {
  QJsonArray list;
  for (const QString &c : hubStore_.contactsOf(sessions_.value(socket))) list.append(c);
  reply(socket, frame.value(QStringLiteral("seq")), {{"contacts", list}});
}

void ImHub::doRobots(QWebSocket *socket, const QJsonObject &frame) {
  QJsonArray list;
  for (const Robot &r : robots_) list.append(QJsonObject{{"account", r.account}, {"nickname", r.nickname}});
  reply(socket, frame.value(QStringLiteral("seq")), {{"robots", list}});
}

void ImHub::groupEvent(const SeedData::Group &g, const QStringList &to, const QString &op, int reason) {
  QList<ImHubStore::Queued> items;
  for (const QString &account : to) {
    QJsonObject frame{{"op", op}, {"group", groupEntry(g, account)}};
    if (op == QLatin1String("groupLeft")) frame.insert(QStringLiteral("reason"), reason);
    items.append({account, frame, 0, groupKey(g.groupId)});
  }
  if (!hubStore_.enqueue(items)) return;
  QMetaObject::invokeMethod(this, [this, items]() { deliver(items); }, Qt::QueuedConnection);
}

bool ImHub::renameGroup(const QString &groupId, const QString &title) {
  std::optional<SeedData::Group> g = hubStore_.group(groupId);
  if (!g || title.trimmed().isEmpty()) return false;
  g->title = title;
  if (!hubStore_.saveGroup(*g)) return false;
  groupEvent(*g, g->members, QStringLiteral("groupUpdated"));
  return true;
}

bool ImHub::removeMember(const QString &groupId, const QString &account) {
  std::optional<SeedData::Group> g = hubStore_.group(groupId);
  if (!g || !g->members.contains(account)) return false;
  g->members.removeAll(account);
  if (g->owner == account) g->owner = g->members.value(0);
  if (!hubStore_.saveGroup(*g)) return false;
  groupEvent(*g, {account}, QStringLiteral("groupLeft"), 0);
  groupEvent(*g, g->members, QStringLiteral("groupUpdated"));
  return true;
}

bool ImHub::muteGroup(const QString &groupId, const QString &account, bool muted) {
  std::optional<SeedData::Group> g = hubStore_.group(groupId);
  if (!g || !g->members.contains(account) || hubStore_.setMuted(groupId, account, muted) != 1) return false;
  groupEvent(*g, {account}, QStringLiteral("groupUpdated"));
  return true;
}

void ImHub::closeSignedIn(QWebSocket *socket, QWebSocketProtocol::CloseCode code, const QString &why) {
  if (batchOpen_) settle();  // what waits for it goes before its reason
  const QPointer<QTcpSocket> tcp = readers_.value(socket).tcp;
  handleClosed(socket);
  // Deleted once the peer has the frame and the close; deleting now would drop them.
  connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
  // Closed after what it holds, "kicked" or why last: a member's old copy
  // on a slow link hears why it ends (reset, it would sign in again over his
  // new copy). One that takes nothing for a while is reset.
  socket->close(code, why);
  resetWhenStalled(socket, tcp);
}

int ImHub::kick(const QString &account) {
  if (account.isEmpty()) return 0;
  const QList<QWebSocket *> victims = accountLinks_.values(account);
  for (QWebSocket *s : victims) {
    send(s, {{"op", "kicked"}, {"reason", "otherDevice"}});
    closeSignedIn(s, QWebSocketProtocol::CloseCodeNormal, QStringLiteral("signed in elsewhere"));
  }
  return victims.size();
}
