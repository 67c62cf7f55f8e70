// The end of a member's session as the app hears it, against the in-process
// stand-in: a -44 on any way a request reaches the host, or the messaging
// host refusing the session at a reconnection, is told once as
// "sessionEnded" with the messaging side signed out; and a copy that starts
// again replaces its own session, so the member's other copies stay in.
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <functional>
#include <httplib.h>
#include <memory>
#include <optional>

#include "AccountRoutes.h"
#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "BuildConfig.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImSeedSession.h"
#include "JsonText.h"
#include "LoginManager.h"
#include "LoginManagerTestSeam.h"
#include "NetWorkingManager.h"
#include "NotificationCenter.h"
#include "Preferences.h"
#include "SecureStore.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "SharedClientReset.h"
#include "ShownAlerts.h"
#include "StandinSuite.h"
#include "TcpRelay.h"
#include "TestHost.h"
#include "TestSupport.h"

namespace session_end {
namespace {

const QString kMember = QStringLiteral("100231");
const QString kPhone = QStringLiteral("13800138001");
const QString kPassword = QStringLiteral("zhangwei123");

ImChatService &chat() { return ImClient::shared().chatService(); }

class SessionEndTest : public StandinSuite {
 protected:
  void SetUp() override {
    chat().signOut(false);
    clock = SessionTestState::begin(1700000000.0);
    TestSupport::resetSharedClient();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(standin->httpPort());
    HostConfig::setApiHost(base + QString::fromStdString(Standin::apiPrefix()));
    HostConfig::setImageHost(base + QString::fromStdString(Standin::imagePrefix()));
    SessionTestState::useMessagingPort(standin->wsPort());
    ImClient::shared().startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), QString::fromUtf8(BuildConfig::kImPushCert));
    chat().setAutoLoginEnabled(false);
    for (const char *name : {"login", "failLogin", LoginManager::kSessionEndedNotice})
      NotificationCenter::defaultCenter().addObserver(&observer, name,
                                                      [this](const Notification &n) { posted << n.name; });
  }
  void TearDown() override {
    NotificationCenter::defaultCenter().removeObserver(&observer);
    chat().signOut(false);
    chat().setAutoLoginEnabled(false);
    ShownAlerts::dismissAll();
    SessionTestState::end();
  }

  // The member signed in as the app keeps it: his record and session token,
  // the messaging side signed in with it, the login manager told he is in.
  void signedIn() {
    token = imseed::apiToken(standin->httpPort(), imseed::kZhang);
    ASSERT_FALSE(token.isEmpty());
    Preferences::standard().setObject(QStringLiteral("token"), token);
    SessionStore::setUserInfoRecord({{"cruID", kMember}, {"sName", "张伟"}});
    bool done = false;
    ImError error;
    chat().signIn(kMember, QString::fromUtf8(BuildConfig::kImPassword), [&](const QVariantMap &, const ImError &e) {
      error = e;
      done = true;
    });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done; })) << "no answer to the messaging sign-in";
    ASSERT_FALSE(error.isError()) << error.description().toStdString();
    LoginManager::sharedManager()->setIsLogin(true);
  }
  // The member's sessions end at the host (his log-off on another copy does this).
  static void endSessions() { AccountRoutes::revokeTokensOf(standin->store(), kMember); }
  int endsTold() const { return int(posted.count(QString::fromUtf8(LoginManager::kSessionEndedNotice))); }

  // Sends one request on the way named; `answered` counts the replies.
  void send(const QString &way) {
    const QVariantMap ask{{"cruid", kMember}};
    const QString address = HostConfig::apiHost() + QStringLiteral("API/GetUsersInfoByCRUID");
    auto count = [this](const QVariant &, bool) { ++answered; };
    if (way == "request handle") {
      handle.requestWithURL(QStringLiteral("API/GetUsersInfoByCRUID"), ask, ApiRequestHandle::POST, {}, {}, {}, count);
    } else if (way == "upload") {
      handle.requestImgsUrlWithURL(QStringLiteral("home/Upload"), {{"imgs", "x"}, {"type", "1"}}, ApiRequestHandle::POST,
                                   {}, {}, {}, count);
    } else if (way == "shared client") {
      ApiHttpClient::sharedClient()->POST(address, ask, [this](const QVariant &, const WebResponse &, const WebError &) {
        ++answered;
      });
    } else if (way == "one-shot POST") {
      NetWorkingManager::postWithURLString(
          address, ask, [this](const QVariant &) { ++answered; }, [this](const WebError &) { ++answered; });
    }
  }
  [[nodiscard]] bool allAnswered(int n) {
    return TestSupport::waitUntil([&] { return answered >= n; }) && (QCoreApplication::processEvents(), true);
  }

  // Whether the API host takes the token, asked as a page asks.
  static bool apiTakes(const QString &token) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    auto res = http.Post(Standin::apiPrefix() + "API/GetUsersInfoByCRUID", httplib::Headers{{"token", token.toStdString()}},
                         httplib::Params{{"cruid", kMember.toStdString()}});
    return res && JsonText::parseText(QByteArray::fromStdString(res->body)).toMap().value("Result").toInt() == 1;
  }

  const QStringList kWays{"request handle", "upload", "shared client", "one-shot POST"};
  std::shared_ptr<VirtualClock> clock;
  ApiRequestHandle handle;
  QObject observer;
  QStringList posted;
  QString token;
  int answered = 0;
};

// Every way a page reaches the host tells the end of the session, and
// the messaging side is signed out with it.
TEST_F(SessionEndTest, AMinusFortyFourOnEveryWayToTheHostEndsTheSession) {
  for (const QString &way : kWays) {
    SCOPED_TRACE(way.toStdString());
    signedIn();
    posted.clear();
    endSessions();
    answered = 0;
    send(way);
    ASSERT_TRUE(allAnswered(1)) << "no answer";
    EXPECT_EQ(endsTold(), 1);
    EXPECT_FALSE(chat().isLoggedIn());
    chat().signOut(false);
  }
}

// Ten requests answered -44 together tell it once, and nothing more is told
// until the member is in again.
TEST_F(SessionEndTest, ARunOfRefusedRequestsIsToldOnce) {
  signedIn();
  endSessions();
  for (int round = 0; round < 3; ++round)
    for (const QString &way : kWays) send(way);
  ASSERT_TRUE(allAnswered(3 * int(kWays.size()))) << "not every request was answered";
  EXPECT_EQ(endsTold(), 1);

  // In again (a sign-in of the hub, say), a later end is told again.
  signedIn();
  endSessions();
  send("request handle");
  ASSERT_TRUE(allAnswered(3 * int(kWays.size()) + 1));
  EXPECT_EQ(endsTold(), 2);
}

// A -44 says nothing of the session when it answers the sign-in itself (a
// malformed login), a token a sign-in has replaced since, a member who is
// not in, or comes while a silent sign-in is deciding.
TEST_F(SessionEndTest, AMinusFortyFourThatIsNoEndOfTheSessionTellsNothing) {
  signedIn();
  {
    SCOPED_TRACE("the sign-in's own -44");
    QVariant reply;
    handle.requestWithURL(QStringLiteral("Account/App_Login1"),
                          {{"UserName", kPhone}, {"Password", "not coded"}, {"RememberMe", "false"}},
                          ApiRequestHandle::POST, {}, {}, {}, [&](const QVariant &r, bool) { reply = r; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reply.isValid(); }));
    EXPECT_EQ(reply.toMap().value("Result").toInt(), -44);
    EXPECT_EQ(endsTold(), 0);
  }
  {
    SCOPED_TRACE("a token replaced since the request left");
    endSessions();
    send("request handle");
    Preferences::standard().setObject(QStringLiteral("token"), imseed::apiToken(standin->httpPort(), imseed::kZhang));
    ASSERT_TRUE(allAnswered(1));
    EXPECT_EQ(endsTold(), 0);
  }
  {
    SCOPED_TRACE("nobody in");
    LoginManager::sharedManager()->setIsLogin(false);
    endSessions();
    send("one-shot POST");
    ASSERT_TRUE(allAnswered(2));
    EXPECT_EQ(endsTold(), 0);
  }
  {
    SCOPED_TRACE("a silent sign-in deciding");
    TestHost held;
    TestHost::Reply hold;
    hold.body = R"({"Result":1})";
    hold.hold = true;
    held.on("/Account/App_Login1", hold);
    HostConfig::setApiHost(held.baseUrl());
    chat().setAutoLoginEnabled(true);  // the member is in at once; the messaging side stays quiet
    Preferences::standard().setObject(SessionStore::kTempPhone, kPhone);
    SessionStore::setSavedCredentials(kPhone, kPassword);
    LoginManager::sharedManager()->userLogin();
    ASSERT_TRUE(held.waitForRequests(1));
    ASSERT_TRUE(LoginManager::sharedManager()->isLogin());
    ApiHttpClient::sharedClient()->POST(
        QStringLiteral("http://127.0.0.1:%1%2API/GetUsersInfoByCRUID")
            .arg(standin->httpPort())
            .arg(QString::fromStdString(Standin::apiPrefix())),
        QVariantMap{{"cruid", kMember}}, [this](const QVariant &, const WebResponse &, const WebError &) { ++answered; });
    ASSERT_TRUE(allAnswered(3));
    TestSupport::resetSharedClient();
    EXPECT_EQ(endsTold(), 0);
  }
}

// The messaging host refuses the session when a dropped link signs in again:
// told as the end of the session once the member is in.
TEST_F(SessionEndTest, TheMessagingHostRefusingTheSessionOnAReconnectionEndsIt) {
  TcpRelay relay(standin->wsPort());
  ASSERT_TRUE(relay.open());
  SessionTestState::useMessagingPort(relay.port());
  signedIn();
  endSessions();
  relay.cutLinks();
  ASSERT_TRUE(TestSupport::waitUntil([] { return chat().state() != ImChatService::State::LoggedIn; }))
      << "the link did not drop";
  clock->advance(ImChatService::kLastRetrySeconds);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return endsTold() > 0; })) << "the refusal was not told";
  QCoreApplication::processEvents();
  EXPECT_EQ(endsTold(), 1);
  EXPECT_EQ(chat().state(), ImChatService::State::LoggedOut);
}

// The launch's automatic messaging sign-in is refused, the session it holds
// having ended (the password was changed on another copy), while the API
// host is still deciding. A refusal then may as well mean that this start's
// own API sign-in replaced that session (a replaced session takes no new
// messaging sign-in), so the start waits for the API host: its refusal then
// says its own words, once.
TEST_F(SessionEndTest, TheLaunchsAutomaticSignInRefusedWaitsForTheApiHostsAnswer) {
  // The last run: signed in, automatic messaging sign-in on, as it leaves it.
  signedIn();
  chat().setAutoLoginEnabled(true);
  const QString password = SecureStore::secret(QStringLiteral("im.password"));
  ASSERT_FALSE(password.isEmpty());
  chat().signOut(false);
  Preferences::standard().setBool(QStringLiteral("im.autoLogin"), true);
  SecureStore::setSecret(QStringLiteral("im.password"), password);
  Preferences::standard().setObject(SessionStore::kTempPhone, kPhone);
  SessionStore::setSavedCredentials(kPhone, kPassword);
  endSessions();
  TestHost api;
  TestHost::Reply refusal;
  refusal.body = R"({"Result":-7,"Data":"","Message":""})";
  refusal.hold = true;
  api.on("/Account/App_Login1", refusal);
  HostConfig::setApiHost(api.baseUrl());

  LoginManagerTestSeam::reset();
  posted.clear();
  ImClient::shared().appDidFinishLaunching({});
  LoginManager::sharedManager()->userLogin();
  ASSERT_TRUE(api.waitForRequests(1));
  ASSERT_TRUE(TestSupport::waitUntil([] { return chat().state() == ImChatService::State::LoggedOut; }))
      << "the refusal was not heard";
  QCoreApplication::processEvents();
  EXPECT_EQ(posted, QStringList{"login"}) << "decided before the API host answered";
  EXPECT_TRUE(ShownAlerts::messages().isEmpty()) << "said before the API host answered";

  api.release();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !ShownAlerts::messages().isEmpty() && posted.contains("failLogin"); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(posted, (QStringList{"login", "failLogin"}));
  EXPECT_EQ(chat().state(), ImChatService::State::LoggedOut);
  EXPECT_EQ(ShownAlerts::messages(), QStringList{QStringLiteral("用户不存在或密码错误！请重试")});
  TestSupport::resetSharedClient();
}

// Each start sends the token this copy holds with its sign-in, so the host
// replaces that session: another copy of the member, signed in to both
// hosts, stays so through twenty starts of this one.
TEST_F(SessionEndTest, TwentyStartsOfThisCopyLeaveTheMembersOtherCopySignedIn) {
  const QString otherCopy = imseed::apiToken(standin->httpPort(), imseed::kZhang);
  ASSERT_FALSE(otherCopy.isEmpty());
  Preferences::standard().setObject(QStringLiteral("token"), imseed::apiToken(standin->httpPort(), imseed::kZhang));
  SessionStore::setUserInfoRecord({{"cruID", kMember}, {"sName", "张伟"}});
  Preferences::standard().setObject(SessionStore::kTempPhone, kPhone);
  SessionStore::setSavedCredentials(kPhone, kPassword);
  for (int start = 0; start < 20; ++start) {
    SCOPED_TRACE(start);
    chat().signOut(false);
    LoginManagerTestSeam::reset();
    posted.clear();
    const QString held = Preferences::standard().stringForKey(QStringLiteral("token"));
    LoginManager::sharedManager()->userLogin();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
      return posted.contains("login") && chat().state() == ImChatService::State::LoggedIn &&
             Preferences::standard().stringForKey(QStringLiteral("token")) != held;
    })) << "the start did not sign in: " << posted.join(",").toStdString();
    EXPECT_EQ(posted, QStringList{"login"});
    // What the start sent with the old token has passed; the old one ends.
    clock->advance(AccountRoutes::kReplacedSessionGraceSeconds + 1);
    EXPECT_FALSE(apiTakes(held));
  }
  EXPECT_TRUE(apiTakes(otherCopy)) << "the other copy's session ended";
  // The other copy's messaging link signs in again with its session.
  chat().signOut(false);
  Preferences::standard().setObject(QStringLiteral("token"), otherCopy);
  bool done = false;
  ImError error;
  chat().signIn(kMember, QString::fromUtf8(BuildConfig::kImPassword), [&](const QVariantMap &, const ImError &e) {
    error = e;
    done = true;
  });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));
  EXPECT_FALSE(error.isError()) << "the other copy's messaging refused: " << error.description().toStdString();
}

}  // namespace
}  // namespace session_end
