#include "ImHub.h"
#include "ImAccountBook.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <QWebSocket>
#include <QWebSocketServer>

ImHub::ImHub(ImAccountBook &accounts, QObject *parent)
    : QObject(parent), accounts_(accounts),
      server_(new QWebSocketServer(QStringLiteral("standin"), QWebSocketServer::NonSecureMode, this)),
      groups_(SeedData::loadGroups()) {
  connect(server_, &QWebSocketServer::newConnection, this, &ImHub::accept);
}

ImHub::~ImHub() { close(); }

bool ImHub::listen(quint16 port) { return server_->listen(QHostAddress::LocalHost, port); }

quint16 ImHub::port() const { return server_->serverPort(); }

void ImHub::close() {
  server_->close();
  dropAll();
}

void ImHub::dropAll() {
  const auto sockets = sessions_.keys();
  for (QWebSocket *s : sockets) {
    handleClosed(s);
    s->abort();
    s->deleteLater();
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
  std::lock_guard<std::mutex> lock(onlineMutex_);
  if (!before.isEmpty() && --online_[before] <= 0) online_.remove(before);
  if (!account.isEmpty()) ++online_[account];
}

void ImHub::accept() {
  while (QWebSocket *s = server_->nextPendingConnection()) {
    s->setParent(this);
    s->setMaxAllowedIncomingMessageSize(kMaxFrameBytes);
    s->setMaxAllowedIncomingFrameSize(kMaxFrameBytes);
    sessions_.insert(s, QString());
    connect(s, &QWebSocket::textMessageReceived, this, [this, s](const QString &t) { handleText(s, t); });
    connect(s, &QWebSocket::disconnected, this, [this, s]() {
      handleClosed(s);
      s->deleteLater();
    });
  }
}

void ImHub::handleClosed(QWebSocket *socket) {
  if (!sessions_.contains(socket)) return;
  setAccount(socket, QString());
  sessions_.remove(socket);
  socket->disconnect(this);
}

void ImHub::send(QWebSocket *socket, const QJsonObject &frame) {
  socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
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
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return fail(socket, QJsonValue(), "badRequest");
  const QJsonObject frame = doc.object();
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  if (!seq.isDouble()) return fail(socket, QJsonValue(), "badRequest");
  const QString op = frame.value(QStringLiteral("op")).toString();
  if (op == QLatin1String("register")) return doRegister(socket, frame);
  if (op == QLatin1String("login")) return doLogin(socket, frame);
  if (op == QLatin1String("logout")) return doLogout(socket, frame);
  if (op == QLatin1String("msg")) return doMessage(socket, frame);
  if (op == QLatin1String("pushOptions")) return doPushOptions(socket, frame);
  if (op == QLatin1String("groups")) return doGroups(socket, frame);
  if (op == QLatin1String("ping")) return reply(socket, seq);
  fail(socket, seq, "unknownOp");
}

void ImHub::doRegister(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  if (frame.value(QStringLiteral("appKey")).toString().isEmpty()) return fail(socket, seq, "badRequest");
  switch (accounts_.registerAccount(frame.value(QStringLiteral("account")).toString(),
                                    frame.value(QStringLiteral("password")).toString())) {
    case ImAccountBook::Result::Ok: return reply(socket, seq);
    case ImAccountBook::Result::Exists: return fail(socket, seq, "exists");
    case ImAccountBook::Result::Invalid: return fail(socket, seq, "badRequest");
    default: return fail(socket, seq, "serverError");
  }
}

void ImHub::doLogin(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  const QString account = frame.value(QStringLiteral("account")).toString();
  if (frame.value(QStringLiteral("appKey")).toString().isEmpty()) return fail(socket, seq, "badRequest");
  if (!sessions_.value(socket).isEmpty()) return fail(socket, seq, "alreadyLoggedIn");
  switch (accounts_.verify(account, frame.value(QStringLiteral("password")).toString())) {
    case ImAccountBook::Result::Ok: break;
    case ImAccountBook::Result::NoAccount: return fail(socket, seq, "noAccount");
    case ImAccountBook::Result::BadPassword: return fail(socket, seq, "badPassword");
    default: return fail(socket, seq, "badRequest");
  }
  kick(account);  // the newest sign-in wins
  setAccount(socket, account);
  reply(socket, seq, {{"account", account}, {"loginTime", QDateTime::currentMSecsSinceEpoch()}});
}

void ImHub::doLogout(QWebSocket *socket, const QJsonObject &frame) {
  const QString account = sessions_.value(socket);
  setAccount(socket, QString());
  if (signedOut_ && !account.isEmpty() && frame.value(QStringLiteral("unbindPush")).toBool()) signedOut_(account);
  reply(socket, frame.value(QStringLiteral("seq")));
}

void ImHub::doPushOptions(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  const QString account = sessions_.value(socket);
  if (account.isEmpty()) return fail(socket, seq, "notLoggedIn");
  accounts_.setPushOptions(account, {{"pushNickname", frame.value(QStringLiteral("pushNickname")).toString()},
                                     {"alertStyle", frame.value(QStringLiteral("alertStyle")).toInt()},
                                     {"quietMode", frame.value(QStringLiteral("quietMode")).toInt()}});
  reply(socket, seq);
}

void ImHub::doGroups(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  const QString account = sessions_.value(socket);
  if (account.isEmpty()) return fail(socket, seq, "notLoggedIn");
  QJsonArray mine;
  for (const SeedData::Group &g : groups_)
    if (g.members.contains(account)) mine.append(QJsonObject{{"groupId", g.groupId}, {"title", g.title}});
  reply(socket, seq, {{"groups", mine}});
}

void ImHub::doMessage(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  const QString from = sessions_.value(socket);
  if (from.isEmpty()) return fail(socket, seq, "notLoggedIn");
  const QString to = frame.value(QStringLiteral("to")).toString();
  if (frame.value(QStringLiteral("chatType")).toInt(-1) != 0) return fail(socket, seq, "unsupported");
  if (!accounts_.exists(to)) return fail(socket, seq, "noAccount");
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // The sender is the socket's signed-in account, whatever the frame claims.
  const QJsonObject delivery{{"op", "msg"},
                             {"id", id},
                             {"from", from},
                             {"to", to},
                             {"chatType", 0},
                             {"time", QDateTime::currentMSecsSinceEpoch()},
                             {"body", frame.value(QStringLiteral("body")).toObject()},
                             {"ext", frame.value(QStringLiteral("ext")).toObject()}};
  int delivered = 0;
  for (auto it = sessions_.constBegin(); it != sessions_.constEnd(); ++it) {
    if (it.value() == to) {
      send(it.key(), delivery);
      ++delivered;
    }
  }
  reply(socket, seq, {{"id", id}, {"delivered", delivered > 0}});
}

int ImHub::kick(const QString &account) {
  if (account.isEmpty()) return 0;
  QList<QWebSocket *> victims;
  for (auto it = sessions_.constBegin(); it != sessions_.constEnd(); ++it) {
    if (it.value() == account) victims.append(it.key());
  }
  for (QWebSocket *s : victims) {
    send(s, {{"op", "kicked"}, {"reason", "otherDevice"}});
    handleClosed(s);
    // Deleted once the peer has the frame and the close; deleting now would drop them.
    connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
    s->flush();
    s->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("signed in elsewhere"));
  }
  return victims.size();
}
