// The sign-in's limits: wrong passwords per phone, the life of a session
// token, and the end of a member's sessions at the member's sign-out.
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <gtest/gtest.h>
#include <httplib.h>

#include "AccountRoutes.h"
#include "BuildConfig.h"
#include "Clock.h"
#include "Standin.h"
#include "StandinLogin.h"
#include "StandinSeed.h"
#include "StandinStore.h"

namespace {

using namespace standinlogin;

const QString kPhone = QStringLiteral("13800138001");
const QString kPassword = QStringLiteral("zhangwei123");

class SignInLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>(1.7e9);
    Clock::install(clock);
    host = StandinSeed::start(
        fixtures, state.path(),
        QJsonArray{QJsonObject{{"phone", kPhone}, {"password", kPassword}, {"record", QJsonObject{{"cruID", "100231"}, {"isOver", 1}}}},
                   QJsonObject{{"phone", "13900000004"},
                               {"password", "pass000004"},
                               {"status", "unverified"},
                               {"record", QJsonObject{{"cruID", "100234"}, {"isOver", 0}}}}});
    ASSERT_TRUE(host);
  }
  void TearDown() override {
    host.reset();
    Clock::install(nullptr);
  }

  // The "Result" of a well-coded login, and the token of a good one.
  int login(const QString &phone, const QString &password, QString *token = nullptr) {
    const int bt = 3;
    httplib::Client http("127.0.0.1", host->httpPort());
    const httplib::Headers headers{{"pu", phone.toStdString()},
                                   {"cct", kCct.toStdString()},
                                   {"bt", std::to_string(bt)},
                                   {"at", std::to_string(bt + 8)},
                                   {"pl", std::to_string(password.size())}};
    auto res = http.Post("/Account/App_Login1", headers,
                         httplib::Params{{"UserName", phone.toStdString()},
                                         {"Password", codedPassword(phone, password, bt)->toStdString()},
                                         {"RememberMe", "false"}});
    EXPECT_TRUE(res);
    if (!res) return 0;
    if (token) *token = QString::fromStdString(res->get_header_value("Token"));
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("Result").toInt();
  }

  QTemporaryDir fixtures, state;
  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<Standin> host;
};

TEST_F(SignInLimits, TenWrongPasswordsShutThePhoneUntilTheWindowHasPassed) {
  for (int i = 0; i < AccountRoutes::kMaxWrongPasswords - 1; ++i) EXPECT_EQ(login(kPhone, "guess" + QString::number(i)), -7);
  // Nine wrong ones leave the right password working, and it clears the count.
  EXPECT_EQ(login(kPhone, kPassword), 1);
  for (int i = 0; i < AccountRoutes::kMaxWrongPasswords; ++i) EXPECT_EQ(login(kPhone, "guess" + QString::number(i)), -7);
  EXPECT_EQ(login(kPhone, kPassword), -7) << "the right password must not get through a shut phone";
  // Another phone is not affected.
  EXPECT_EQ(login("13900000004", "pass000004"), -16);
  clock->advance(AccountRoutes::kWrongPasswordWindowSeconds - 60);
  EXPECT_EQ(login(kPhone, kPassword), -7);
  // A restart keeps the count.
  host->stop();
  ASSERT_TRUE(host->start());
  EXPECT_EQ(login(kPhone, kPassword), -7);
  clock->advance(61);
  EXPECT_EQ(login(kPhone, kPassword), 1);
}

TEST_F(SignInLimits, TokensUnusedForThirtyDaysAreVoidAndUseKeepsThemAlive) {
  QString idle, used;
  ASSERT_EQ(login(kPhone, kPassword, &idle), 1);
  ASSERT_EQ(login(kPhone, kPassword, &used), 1);
  ASSERT_NE(idle, used);
  for (int day = 0; day < 40; day += 10) {
    clock->advance(10 * 24 * 3600);
    EXPECT_EQ(AccountRoutes::memberForToken(host->store(), used), "100231") << "day " << day + 10;
  }
  EXPECT_EQ(AccountRoutes::memberForToken(host->store(), idle), "") << "unused for 40 days";
  const QString alive = used;
  clock->advance(AccountRoutes::kTokenIdleSeconds - 2 * 3600);
  EXPECT_EQ(AccountRoutes::memberForToken(std::as_const(host->store()), alive), "100231");
  clock->advance(3 * 3600);
  EXPECT_EQ(AccountRoutes::memberForToken(host->store(), alive), "");
}

// Signs in to the messaging host and out again as the app's log-off does.
void messagingSignInAndOut(quint16 port, const QString &account, bool unbindPush) {
  QWebSocket socket;
  QEventLoop loop;
  QList<QJsonObject> replies;
  QObject::connect(&socket, &QWebSocket::connected, &loop, &QEventLoop::quit);
  QObject::connect(&socket, &QWebSocket::textMessageReceived, &loop, [&](const QString &text) {
    replies.append(QJsonDocument::fromJson(text.toUtf8()).object());
    loop.quit();
  });
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
  loop.exec();
  ASSERT_EQ(socket.state(), QAbstractSocket::ConnectedState);
  socket.sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{{"op", "login"},
                                                                     {"seq", 1},
                                                                     {"account", account},
                                                                     {"password", QString::fromUtf8(BuildConfig::kImPassword)},
                                                                     {"appKey", QString::fromUtf8(BuildConfig::kImAppKey)}})
                                               .toJson(QJsonDocument::Compact)));
  loop.exec();
  ASSERT_EQ(replies.size(), 1);
  ASSERT_TRUE(replies.last().value("ok").toBool()) << QJsonDocument(replies.last()).toJson().toStdString();
  socket.sendTextMessage(QString::fromUtf8(
      QJsonDocument(QJsonObject{{"op", "logout"}, {"seq", 2}, {"unbindPush", unbindPush}}).toJson(QJsonDocument::Compact)));
  loop.exec();
  ASSERT_EQ(replies.size(), 2);
  EXPECT_TRUE(replies.last().value("ok").toBool());
}

TEST_F(SignInLimits, TheMembersSignOutEndsItsSessionsAndOnlyThat) {
  QString token;
  ASSERT_EQ(login(kPhone, kPassword, &token), 1);
  // A sign-out that keeps the push binding (a failed or forced sign-in) is no log-off.
  messagingSignInAndOut(host->wsPort(), "100231", false);
  EXPECT_EQ(AccountRoutes::memberForToken(host->store(), token), "100231");
  messagingSignInAndOut(host->wsPort(), "100231", true);
  EXPECT_EQ(AccountRoutes::memberForToken(host->store(), token), "");
  // A new sign-in gets a working token again.
  ASSERT_EQ(login(kPhone, kPassword, &token), 1);
  EXPECT_EQ(AccountRoutes::memberForToken(host->store(), token), "100231");
}

TEST_F(SignInLimits, RevokingOneMemberLeavesTheOthers) {
  QString mine;
  ASSERT_EQ(login(kPhone, kPassword, &mine), 1);
  host->store().update("sessions", [](QJsonObject &doc) {
    doc.insert("someone-elses-token-hash", QJsonObject{{"member", "100234"}, {"lastUsed", 1.7e9}});
    return true;
  });
  AccountRoutes::revokeTokensOf(host->store(), "100231");
  EXPECT_EQ(AccountRoutes::memberForToken(host->store(), mine), "");
  EXPECT_TRUE(host->store().document("sessions").contains("someone-elses-token-hash"));
}

}  // namespace
