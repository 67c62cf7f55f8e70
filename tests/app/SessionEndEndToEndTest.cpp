// The running app against the in-process stand-in hosts: the member's
// session ends at the host while he is in (five other copies of his signed in
// and used after this one), and the app says so, however he came in: the
// next request answered -44, the messaging host refusing the session when
// its link is made again, or closing the link of a session that ended (a
// password changed on another copy), brings the login screen back filled in
// with "登录已失效，请重新登录". A start after the password was changed on
// another copy says the login screen's own words for the host's answer. A
// session this copy ends (its log-off, a login it gives up because only the
// messaging host is out of reach) ends at the host whatever the messaging
// link does, and the member's other copies stay in.
#include <QCryptographicHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <httplib.h>

#include "AccountRoutes.h"
#include "AlertController.h"
#include "ApiHttpClient.h"
#include "BuildConfig.h"
#include "FindAndNewViewController.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "JsonText.h"
#include "LoginViewController_.h"
#include "MyDetailSettingViewController.h"
#include "MyInformationViewController.h"
#include "NavigationController.h"
#include "NetworkIdle.h"
#include "OperationQueue.h"
#include "SecureStore.h"
#include "ShownAlerts.h"
#include "StandinAppFixture.h"
#include "TabBarController.h"
#include "TableView.h"
#include "TcpRelay.h"
#include "TestSupport.h"

namespace session_end_app {
namespace {

const QString kEndedText = QStringLiteral("登录已失效，请重新登录");
const QString kMember = QStringLiteral("100231");
const QString kPhone = QStringLiteral("13800138001");
const QString kPassword = QStringLiteral("zhangwei123");

ImChatService &chat() { return ImClient::shared().chatService(); }

enum class WayIn { SilentStart, LoginScreen };
enum class Heard { Request, Messaging };

struct Case {
  const char *name;
  WayIn wayIn;
  Heard heard;
};

class SessionEndAppTest : public StandinAppFixture {
 protected:
  LoginViewController_ *loginScreen() const { return qobject_cast<LoginViewController_ *>(presentedLogin()); }

  // A first start, and the member's login typed on the login screen it shows.
  void launchAndLogIn() {
    launch();
    LoginViewController_ *screen = loginScreen();
    ASSERT_NE(screen, nullptr) << "no login screen on a first start";
    QTest::keyClicks(screen->numberText(), kPhone);
    QTest::keyClicks(screen->PWDText(), kPassword);
    QTest::mouseClick(screen->loginButton(), Qt::LeftButton);
  }
  // In by the way asked, the API host's answer landed and nothing left on its way.
  void comeIn(WayIn way) {
    if (way == WayIn::SilentStart) {
      saveLogin(kMember, QStringLiteral("旧名字"), kPhone, kPassword);
      launch();
    } else {
      ASSERT_NO_FATAL_FAILURE(launchAndLogIn());
    }
    ASSERT_TRUE(TestSupport::waitUntil([&] { return logins > 0 || failures > 0; }, 10000));
    ASSERT_EQ(failures, 0);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
          return SessionStore::userInfoRecord().value("sName").toString() == QStringLiteral("张伟") &&
                 chat().state() == ImChatService::State::LoggedIn && loginScreen() == nullptr && requestsIdle();
        },
        10000))
        << "not in";
    ASSERT_TRUE(LoginManager::sharedManager()->isLogin());
    ASSERT_TRUE(ShownAlerts::messages().isEmpty()) << ShownAlerts::messages().join(",").toStdString();
  }
  // No request of any kind waits for its answer (the name look-ups the
  // lists send after a sign-in are standalone POSTs).
  static bool requestsIdle() {
    settle();
    return TestSupport::networkIdle();
  }
  // Whether the API host takes the token, asked as a page asks.
  bool apiTakes(const QString &token) const {
    httplib::Client http("127.0.0.1", standin->httpPort());
    auto res = http.Post(Standin::apiPrefix() + "API/GetUsersInfoByCRUID", httplib::Headers{{"token", token.toStdString()}},
                         httplib::Params{{"cruid", kMember.toStdString()}});
    return res && JsonText::parseText(QByteArray::fromStdString(res->body)).toMap().value("Result").toInt() == 1;
  }
  // Five other copies sign in and are used, one after the other: this copy's
  // session, left unused longest, is the one the host ends.
  void fiveOtherCopiesSignIn() {
    const QString mine = Preferences::standard().stringForKey(QStringLiteral("token"));
    for (int copy = 0; copy < AccountRoutes::kSessionsPerMember; ++copy) {
      others << imseed::apiToken(standin->httpPort(), imseed::kZhang);
      ASSERT_TRUE(apiTakes(others.last())) << "copy " << copy;
    }
    ASSERT_FALSE(apiTakes(mine)) << "this copy's session did not end";
  }
  // The member at the login screen, filled in, told once why, messaging out.
  void expectAskedToSignInAgain(const QString &words) {
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !ShownAlerts::messages().isEmpty() && loginScreen(); }, 10000))
        << "no word and login screen";
    settle();
    EXPECT_EQ(ShownAlerts::messages(), QStringList{words});
    LoginViewController_ *screen = loginScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->numberText()->text(), kPhone);
    EXPECT_EQ(screen->PWDText()->text(), kPassword);
    EXPECT_EQ(delegate->tabBarVC()->selectedIndex(), int(AppDelegate::FindTab));
    EXPECT_FALSE(LoginManager::sharedManager()->isLogin());
    EXPECT_EQ(chat().state(), ImChatService::State::LoggedOut);
  }
  // 修改密码 on another copy of the member, which ends every session of his.
  void changePasswordElsewhere() {
    const QString elsewhere = imseed::apiToken(standin->httpPort(), imseed::kZhang);
    httplib::Client http("127.0.0.1", standin->httpPort());
    const auto changed = http.Post(Standin::apiPrefix() + "Account/ChangePasswordAPP",
                                   httplib::Headers{{"token", elsewhere.toStdString()},
                                                    {"phone", kPhone.toStdString()},
                                                    {"cuser", kMember.toStdString()}},
                                   httplib::Params{{"OldPassword", kPassword.toStdString()},
                                                   {"NewPassword", "changed2026"},
                                                   {"ConfirmPassword", "changed2026"}});
    ASSERT_TRUE(changed);
    ASSERT_EQ(JsonText::parseText(QByteArray::fromStdString(changed->body)).toMap().value("Result").toInt(), 1)
        << changed->body;
  }
  // A button of the settings page, reached from 我 as the member reaches it, clicked.
  void clickInSettings(int section) {
    delegate->tabBarVC()->tapTab(AppDelegate::MyTab);
    settle();
    auto *me = qobject_cast<MyInformationViewController *>(delegate->my()->topViewController());
    ASSERT_NE(me, nullptr);
    me->settingButtonPressed();
    settle();
    auto *settings = qobject_cast<MyDetailSettingViewController *>(delegate->my()->topViewController());
    ASSERT_NE(settings, nullptr);
    settings->tableView()->scrollToRowAtIndexPath({section, 0}, ui::TableView::ScrollPosition::Middle);
    settle();
    ASSERT_NE(settings->buttonInSection(section), nullptr);
    settings->buttonInSection(section)->click();
    settle();
  }
  // 退出登录 on the settings page, confirmed.
  void logOffInSettings() {
    ASSERT_NO_FATAL_FAILURE(clickInSettings(MyDetailSettingViewController::LogOff));
    ui::AlertController *ask = nullptr;
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers())
      if (a->message() == QStringLiteral("是否退出当前登录帐号？")) ask = a;
    ASSERT_NE(ask, nullptr) << "no question before the log-off";
    ASSERT_TRUE(ask->tapButton(QStringLiteral("好的")));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return loginScreen() != nullptr; }, 10000)) << "no login screen after the log-off";
  }
  // The session of a token ends: the API host refuses it from now on.
  bool waitSessionEnded(const QString &token) const {
    return TestSupport::waitUntil([&] { return !apiTakes(token); }, 10000);
  }
  // Back in from the login screen as it stands.
  void signInAgain() {
    ShownAlerts::tapFirstButtons();
    const int before = logins;
    QTest::mouseClick(loginScreen()->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return logins > before && loginScreen() == nullptr; }, 10000));
    EXPECT_TRUE(ShownAlerts::messages().isEmpty()) << ShownAlerts::messages().join(",").toStdString();
    EXPECT_TRUE(LoginManager::sharedManager()->isLogin());
    EXPECT_TRUE(apiTakes(Preferences::standard().stringForKey(QStringLiteral("token"))));
  }

  QStringList others;
};

class SessionEndEndToEndTest : public SessionEndAppTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SessionEndEndToEndTest, TheEndOfTheSessionBringsTheLoginScreenWithTheWords) {
  TcpRelay relay(standin->wsPort());
  ASSERT_TRUE(relay.open());
  SessionTestState::useMessagingPort(relay.port());
  ASSERT_NO_FATAL_FAILURE(comeIn(GetParam().wayIn));
  ASSERT_NO_FATAL_FAILURE(fiveOtherCopiesSignIn());

  if (GetParam().heard == Heard::Request) {
    // 我 loads the member's page with two requests, both answered -44.
    delegate->tabBarVC()->tapTab(AppDelegate::MyTab);
  } else {
    // The link drops and is made again: the messaging host refuses the session.
    // (A window that comes to the front tries at once; else the wait runs out.)
    relay.cutLinks();
    ASSERT_TRUE(TestSupport::waitUntil([] { return chat().state() != ImChatService::State::LoggedIn; }, 10000))
        << "the link did not drop";
    // The host closed the ended session's link itself before the cut, and the
    // attempt made at once may fail on the cut after this line: the clock
    // moves on whenever a retry waits for it, until the host's refusal lands.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
          if (chat().isReconnectScheduled()) clock->advance(ImChatService::kLastRetrySeconds);
          return loginScreen() != nullptr;
        },
        10000))
        << "the messaging host's refusal brought no login screen";
  }
  ASSERT_NO_FATAL_FAILURE(expectAskedToSignInAgain(kEndedText));
  EXPECT_EQ(failures, 0);
  for (const QString &token : others) EXPECT_TRUE(apiTakes(token)) << "another copy was signed out";
  ASSERT_NO_FATAL_FAILURE(signInAgain());
}

INSTANTIATE_TEST_SUITE_P(Ways, SessionEndEndToEndTest,
                         ::testing::Values(Case{"SilentStartThenARequest", WayIn::SilentStart, Heard::Request},
                                           Case{"LoginScreenThenARequest", WayIn::LoginScreen, Heard::Request},
                                           Case{"SilentStartThenMessaging", WayIn::SilentStart, Heard::Messaging},
                                           Case{"LoginScreenThenMessaging", WayIn::LoginScreen, Heard::Messaging}),
                         [](const auto &info) { return std::string(info.param.name); });

// While a picker is open the login screen waits, as a forced log-off does;
// it comes once the picker closes, once, with its words.
TEST_F(SessionEndAppTest, APickerOpenHoldsTheLoginScreenUntilItCloses) {
  ASSERT_NO_FATAL_FAILURE(comeIn(WayIn::SilentStart));
  ASSERT_NO_FATAL_FAILURE(fiveOtherCopiesSignIn());
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(false);
  delegate->tabBarVC()->tapTab(AppDelegate::MyTab);
  ASSERT_TRUE(TestSupport::waitUntil([] { return !chat().isLoggedIn(); }, 10000)) << "messaging not signed out";
  for (int i = 0; i < 6; ++i) {
    clock->advance(FindAndNewViewController::kForcedLogOffPollSeconds);
    settle();
  }
  EXPECT_TRUE(ShownAlerts::messages().isEmpty());
  EXPECT_EQ(loginScreen(), nullptr);

  LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
  clock->advance(FindAndNewViewController::kForcedLogOffPollSeconds);
  ASSERT_NO_FATAL_FAILURE(expectAskedToSignInAgain(kEndedText));
}

// The password was changed on another copy, which ends every session of the
// member: the next start of this one shows the login screen, filled in with
// the saved login, and the login screen's own words for the host's answer.
TEST_F(SessionEndAppTest, AStartAfterThePasswordChangedElsewhereSaysTheHostsWords) {
  saveLogin(kMember, QStringLiteral("张伟"), kPhone, kPassword);
  ASSERT_NO_FATAL_FAILURE(changePasswordElsewhere());

  launch();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return failures > 0; }, 10000));
  ASSERT_NO_FATAL_FAILURE(expectAskedToSignInAgain(QStringLiteral("用户不存在或密码错误！请重试")));
}

// The password changed on another copy while this one is in, idle: the
// host closes its messaging link, and the app, without a request of its own
// or a wait, brings the login screen with the words.
TEST_F(SessionEndAppTest, APasswordChangedOnAnotherCopyBringsTheLoginScreenAtOnce) {
  ASSERT_NO_FATAL_FAILURE(comeIn(WayIn::LoginScreen));
  ASSERT_NO_FATAL_FAILURE(changePasswordElsewhere());
  ASSERT_NO_FATAL_FAILURE(expectAskedToSignInAgain(kEndedText));
  EXPECT_EQ(failures, 0);
}

// The member changes his password in this copy's settings, which ends every
// session of his, this copy's too: the page says so, once. The end the hosts
// tell meanwhile (the link closed, its sign-in again refused) says nothing,
// though the page's answer is held until the messaging side has heard it.
TEST_F(SessionEndAppTest, APasswordChangedInThisCopysSettingsIsSaidByThePageAlone) {
  ASSERT_NO_FATAL_FAILURE(comeIn(WayIn::LoginScreen));
  TcpRelay api(standin->httpPort());
  ASSERT_TRUE(api.open());
  HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(api.port()));
  ASSERT_NO_FATAL_FAILURE(clickInSettings(MyDetailSettingViewController::ChangePassword));
  ui::AlertController *alert = nullptr;
  for (ui::AlertController *a : ui::AlertController::visibleAlertControllers())
    if (a->title() == QStringLiteral("修改密码")) alert = a;
  ASSERT_NE(alert, nullptr);
  const QList<QLineEdit *> fields = alert->textFields();
  ASSERT_EQ(fields.size(), 3);
  fields[0]->setText(kPassword);
  fields[1]->setText(QStringLiteral("xinmima2026"));
  fields[2]->setText(QStringLiteral("xinmima2026"));

  api.setStall(TcpRelay::Stall::ToClient);
  ASSERT_TRUE(alert->tapButton(QStringLiteral("修改")));
  ASSERT_TRUE(TestSupport::waitUntil([] { return chat().state() == ImChatService::State::LoggedOut; }, 10000))
      << "the messaging side did not hear the end of the session";
  settle();
  EXPECT_TRUE(ShownAlerts::messages().isEmpty()) << ShownAlerts::messages().join(",").toStdString();

  api.setStall(TcpRelay::Stall::None);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !ShownAlerts::messages().isEmpty() && loginScreen(); }, 10000));
  settle();
  EXPECT_EQ(ShownAlerts::messages(), QStringList{QStringLiteral("修改密码成功,请重新登录")});
  EXPECT_EQ(loginScreen()->PWDText()->text(), QStringLiteral("xinmima2026"));
}

// 退出登录 while the messaging port refuses (the link is down and cannot be
// made again): the session of this copy ends at the API host all the same,
// and stays ended when the port answers again; another copy stays in.
TEST_F(SessionEndAppTest, ALogOffWithTheMessagingPortRefusingEndsTheSessionAtTheHost) {
  TcpRelay relay(standin->wsPort());
  ASSERT_TRUE(relay.open());
  SessionTestState::useMessagingPort(relay.port());
  ASSERT_NO_FATAL_FAILURE(comeIn(WayIn::LoginScreen));
  const QString mine = Preferences::standard().stringForKey(QStringLiteral("token"));
  const QString otherCopy = imseed::apiToken(standin->httpPort(), imseed::kZhang);
  relay.refuse();
  relay.cutLinks();
  ASSERT_TRUE(TestSupport::waitUntil([] { return chat().state() != ImChatService::State::LoggedIn; }, 10000))
      << "the link did not drop";

  ASSERT_NO_FATAL_FAILURE(logOffInSettings());
  EXPECT_TRUE(waitSessionEnded(mine)) << "the signed-out copy's session is still live at the host";
  EXPECT_TRUE(apiTakes(otherCopy)) << "another copy was signed out";
  EXPECT_TRUE(ShownAlerts::messages().isEmpty()) << ShownAlerts::messages().join(",").toStdString();

  ASSERT_TRUE(relay.open());
  clock->advance(ImChatService::kLastRetrySeconds);
  settle();
  EXPECT_EQ(chat().state(), ImChatService::State::LoggedOut);
  EXPECT_FALSE(apiTakes(mine));
}

// A start with the launch's automatic messaging sign-in on: it presents the
// session the copy held, which the API sign-in on its way has replaced, and
// is refused; the second follows the API host's answer. 退出登录 between the
// two ends both sessions of the copy at the host, the one it held and the one
// the answer brings, and no messaging sign-in follows.
TEST_F(SessionEndAppTest, ALogOffBetweenTheLaunchsTwoMessagingSignInsEndsTheSessionAtTheHost) {
  saveLogin(kMember, QStringLiteral("张伟"), kPhone, kPassword);
  Preferences::standard().setString(QStringLiteral("im.lastAccount"), kMember);
  SecureStore::setSecret(QStringLiteral("im.password"), QString::fromUtf8(BuildConfig::kImPassword));
  Preferences::standard().setBool(QStringLiteral("im.autoLogin"), true);
  const QString held = Preferences::standard().stringForKey(QStringLiteral("token"));
  const QString otherCopy = imseed::apiToken(standin->httpPort(), imseed::kZhang);
  TcpRelay api(standin->httpPort());
  ASSERT_TRUE(api.open());
  HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(api.port()));
  TcpRelay messaging(standin->wsPort());
  ASSERT_TRUE(messaging.open());
  SessionTestState::useMessagingPort(messaging.port());
  api.setStall(TcpRelay::Stall::ToClient);
  messaging.setStall(TcpRelay::Stall::BothWays);

  launch();
  // The API host has taken the sign-in (its answer held): the session the copy held is replaced.
  const QString heldKey =
      QString::fromLatin1(QCryptographicHash::hash(held.toUtf8(), QCryptographicHash::Sha256).toHex());
  ASSERT_TRUE(TestSupport::waitUntil(
      [&] {
        return AccountRoutes::sessionEndsBy(std::as_const(standin->store()), heldKey) <=
               qint64(clock->now()) + AccountRoutes::kReplacedSessionGraceSeconds;
      },
      10000))
      << "the API sign-in did not reach the host";
  messaging.setStall(TcpRelay::Stall::None);
  ASSERT_TRUE(TestSupport::waitUntil([] { return chat().state() == ImChatService::State::LoggedOut; }, 10000))
      << "the first messaging sign-in was not refused";
  ASSERT_TRUE(LoginManager::sharedManager()->isLogin());

  ASSERT_NO_FATAL_FAILURE(logOffInSettings());
  api.setStall(TcpRelay::Stall::None);
  ASSERT_TRUE(TestSupport::waitUntil(
      [&] { return Preferences::standard().stringForKey(QStringLiteral("token")) != held; }, 10000))
      << "the API host's answer did not land";
  const QString answered = Preferences::standard().stringForKey(QStringLiteral("token"));
  EXPECT_TRUE(waitSessionEnded(answered)) << "the session the answer brought is still live";
  EXPECT_TRUE(waitSessionEnded(held)) << "the session the copy held is still live";
  EXPECT_TRUE(apiTakes(otherCopy)) << "another copy was signed out";
  ASSERT_TRUE(TestSupport::waitUntil([] { return requestsIdle(); }, 10000)) << TestSupport::requestsInFlight();
  EXPECT_EQ(chat().state(), ImChatService::State::LoggedOut) << "signed in to messaging after the log-off";
  EXPECT_NE(loginScreen(), nullptr);
  EXPECT_FALSE(LoginManager::sharedManager()->isLogin());
  EXPECT_TRUE(ShownAlerts::messages().isEmpty()) << ShownAlerts::messages().join(",").toStdString();
}

// The login screen's sign-in, taken by the API host, fails because the
// messaging port refuses: "登录失败", and the session the API host handed out
// for it ends; another copy stays in.
TEST_F(SessionEndAppTest, ALoginRefusedForTheMessagingHostAloneLeavesNoSession) {
  TcpRelay closed(standin->wsPort());  // never opened: its port refuses
  SessionTestState::useMessagingPort(closed.port());
  const QString otherCopy = imseed::apiToken(standin->httpPort(), imseed::kZhang);
  ASSERT_NO_FATAL_FAILURE(launchAndLogIn());
  LoginViewController_ *screen = loginScreen();
  ASSERT_TRUE(TestSupport::waitUntil([] { return !ShownAlerts::messages().isEmpty(); }, 10000));
  EXPECT_EQ(ShownAlerts::messages(), QStringList{QStringLiteral("登录失败")});
  const QString taken = Preferences::standard().stringForKey(QStringLiteral("token"));
  ASSERT_FALSE(taken.isEmpty()) << "the API host did not take the sign-in";
  EXPECT_TRUE(waitSessionEnded(taken)) << "the given-up login's session is still live";
  EXPECT_TRUE(apiTakes(otherCopy)) << "another copy was signed out";
  EXPECT_EQ(loginScreen(), screen);
  EXPECT_FALSE(LoginManager::sharedManager()->isLogin());
}

}  // namespace
}  // namespace session_end_app
