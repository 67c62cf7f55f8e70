#pragma once
// The messaging host of the stand-in: JSON frames over WebSocket (see
// docs/im-protocol.md). One signed-in account a socket; a new sign-in of the
// same account ends the older sockets with "kicked".
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <mutex>

#include "SeedData.h"

class ImAccountBook;
class QWebSocket;
class QWebSocketServer;

class ImHub : public QObject {
 public:
  explicit ImHub(ImAccountBook &accounts, QObject *parent = nullptr);
  ~ImHub() override;

  bool listen(quint16 port);
  void close();
  quint16 port() const;

  // Any thread.
  bool isOnline(const QString &account) const;
  // Qt thread: tells every socket of the account it signed in elsewhere and
  // closes them; answers how many.
  int kick(const QString &account);
  // Qt thread: closes every connection without a word (a host going away).
  void dropAll();

  // Qt thread: told the account of a member who signed out on purpose (a
  // "logout" that also unbinds push; the forced and failed sign-ins keep it).
  void setSignedOutHandler(std::function<void(const QString &account)> handler) { signedOut_ = std::move(handler); }

  // Qt thread: the groups "groups" lists from; the seed fixture's by default.
  void setGroups(const QList<SeedData::Group> &groups) { groups_ = groups; }

  static constexpr qint64 kMaxFrameBytes = 1024 * 1024;

 private:
  void accept();
  void handleText(QWebSocket *socket, const QString &text);
  void handleClosed(QWebSocket *socket);
  void reply(QWebSocket *socket, const QJsonValue &seq, const QJsonObject &fields = {});
  void fail(QWebSocket *socket, const QJsonValue &seq, const QString &code);
  void send(QWebSocket *socket, const QJsonObject &frame);
  void doRegister(QWebSocket *socket, const QJsonObject &frame);
  void doLogin(QWebSocket *socket, const QJsonObject &frame);
  void doLogout(QWebSocket *socket, const QJsonObject &frame);
  void doMessage(QWebSocket *socket, const QJsonObject &frame);
  void doPushOptions(QWebSocket *socket, const QJsonObject &frame);
  void doGroups(QWebSocket *socket, const QJsonObject &frame);
  void setAccount(QWebSocket *socket, const QString &account);

  ImAccountBook &accounts_;
  QWebSocketServer *server_;
  QHash<QWebSocket *, QString> sessions_;  // socket -> signed-in account ("" before sign-in)
  mutable std::mutex onlineMutex_;
  QHash<QString, int> online_;  // account -> number of signed-in sockets
  QList<SeedData::Group> groups_;
  std::function<void(const QString &)> signedOut_;
};
