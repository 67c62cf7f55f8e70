/*
 * Connects to a host on the local machine and turns its asynchronous replies into blocking calls.
 * Each request goes out under a fresh number, then the event loop turns until a kept frame answers
 * that number, so other frames arriving meanwhile stay readable.
 */
#pragma once
// A raw socket to a messaging host that keeps every frame it receives, for
// the tests that send what the app never would.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebSocket>
#include <gtest/gtest.h>

#include "BuildConfig.h"

inline const QString kImPw = QString::fromUtf8(BuildConfig::kImPassword);

class RawPeer {
 public:
  explicit RawPeer(quint16 port) {
    QObject::connect(&socket_, &QWebSocket::textMessageReceived,
                     [this](const QString &t) { frames.append(QJsonDocument::fromJson(t.toUtf8()).object()); });
    socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
    EXPECT_TRUE(QTest::qWaitFor([this] { return socket_.state() == QAbstractSocket::ConnectedState; }, 5000))
        << "a link to the messaging host on port " << port;
  }
  // Overwrites any seq already in the frame. A link that ends first gives an empty object without
  // failing the test; five seconds without a reply gives one too, but fails it.
  QJsonObject request(QJsonObject frame) {
    const int seq = ++seq_;
    frame.insert("seq", seq);
    socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    QJsonObject reply;
    // A socket the host closed answers nothing more: no use waiting.
    EXPECT_TRUE(QTest::qWaitFor([&] {
      for (const QJsonObject &f : frames)
        if (f.value("op") == "reply" && f.value("seq").toInt() == seq) reply = f;
      return !reply.isEmpty() || socket_.state() != QAbstractSocket::ConnectedState;
    }, 5000)) << "the reply to " << frame.value("op").toString().toStdString() << ", or the link's end";
    return reply;
  }
  QJsonObject login(const QString &account, const QString &password, const QString &token) {
    return request({{"op", "login"}, {"account", account}, {"password", password}, {"appKey", "a#b"}, {"token", token}});
  }
  QJsonObject registerAccount(const QString &account, const QString &password, const QString &token) {
    return request({{"op", "register"}, {"account", account}, {"password", password}, {"appKey", "a#b"}, {"token", token}});
  }
  // In order of arrival, not cleared between requests; text that isn't a JSON object is kept as an
  // empty one.
  QList<QJsonObject> frames;

 private:
  QWebSocket socket_;
  // Raised before use, so the first request carries 1 and a reply without a seq, read as 0,
  // matches none.
  int seq_ = 0;
};

