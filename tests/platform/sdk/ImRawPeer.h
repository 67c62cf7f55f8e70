#pragma once
// A raw socket to a messaging host that keeps every frame it receives, for
// the tests that send what the app never would.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebSocket>

#include "BuildConfig.h"

inline const QString kImPw = QString::fromUtf8(BuildConfig::kImPassword);

class RawPeer {
 public:
  explicit RawPeer(quint16 port) {
    QObject::connect(&socket_, &QWebSocket::textMessageReceived,
                     [this](const QString &t) { frames.append(QJsonDocument::fromJson(t.toUtf8()).object()); });
    socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
    opened = QTest::qWaitFor([this] { return socket_.state() == QAbstractSocket::ConnectedState; }, 5000);
  }
  QJsonObject request(QJsonObject frame) {
    const int seq = ++seq_;
    frame.insert("seq", seq);
    socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    QJsonObject reply;
    // A socket the host closed answers nothing more: no use waiting. Empty
    // when no reply came.
    if (!QTest::qWaitFor([&] {
          for (const QJsonObject &f : frames)
            if (f.value("op") == "reply" && f.value("seq").toInt() == seq) reply = f;
          return !reply.isEmpty() || socket_.state() != QAbstractSocket::ConnectedState;
        }, 5000))
      return {};
    return reply;
  }
  QJsonObject login(const QString &account, const QString &password, const QString &token) {
    return request({{"op", "login"}, {"account", account}, {"password", password}, {"appKey", "a#b"}, {"token", token}});
  }
  QJsonObject registerAccount(const QString &account, const QString &password, const QString &token) {
    return request({{"op", "register"}, {"account", account}, {"password", password}, {"appKey", "a#b"}, {"token", token}});
  }
  QList<QJsonObject> frames;
  bool opened = false;

 private:
  QWebSocket socket_;
  int seq_ = 0;
};

