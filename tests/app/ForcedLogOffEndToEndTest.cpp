// The running app against the in-process stand-in hosts: a member signed in
// silently is signed in "from a second device" and forced off; the login
// screen comes up on tab 2 and takes the member back in.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <httplib.h>

#include "BuildConfig.h"
#include "FindAndNewViewController.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "LoginViewController_.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "StandinAppFixture.h"
#include "TabBarController.h"
#include "TestSupport.h"

namespace {

const QString kForcedText = QStringLiteral("您的帐号在其他地方登录,您已被强制下线!");
const QString kMember = QStringLiteral("100231");
const QString kPhone = QStringLiteral("13800138001");
const QString kPassword = QStringLiteral("zhangwei123");

ImChatService &chat() { return ImClient::shared().chatService(); }

class ForcedLogOffEndToEndTest : public StandinAppFixture {
 protected:
  // The seed member's login as the login screen saved it, signed in silently at launch.
  void launchSignedIn() {
    saveLogin(kMember, QStringLiteral("张伟"), kPhone, kPassword);
    launch();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return logins > 0; }, 10000));
    ASSERT_TRUE(LoginManager::sharedManager()->isLogin());
    ASSERT_TRUE(chat().isLoggedIn());
    ASSERT_EQ(presentedLogin(), nullptr);
  }
  // The stand-in's control: the account signs in on a second device, again
  // until the app hears it. At launch the app signs in to messaging twice
  // (the saved token's link ends at the new API session's first use, and the
  // app signs in again at once); a sign-in elsewhere between the two reaches
  // no link, and the app's own sign-in after it is then the newest.
  void kick(const QString &member) {
    httplib::Client admin("127.0.0.1", standin->httpPort());
    for (int i = 0; i < 10; ++i) {
      const auto res = admin.Post(("/standin/kick?user=" + member).toStdString());
      ASSERT_TRUE(res);
      ASSERT_EQ(res->status, 200) << res->body;
      if (TestSupport::waitUntil([] { return !chat().isLoggedIn(); }, 1000)) return;
    }
    FAIL() << "the app never heard the sign-in on a second device";
  }
  static QStringList alertMessages() {
    QStringList out;
    for (ui::AlertView *a : ui::AlertView::visibleAlerts()) out << a->message();
    return out;
  }
  LoginViewController_ *loginScreen() const { return qobject_cast<LoginViewController_ *>(presentedLogin()); }
  FindAndNewViewController *hub() const {
    return qobject_cast<FindAndNewViewController *>(delegate->find()->viewControllers().value(0));
  }
  void advance(double seconds) {
    clock->advance(seconds);
    settle();
  }
  // Forced off: the alert, tab 2 selected, the login screen up, logged out.
  void expectForcedOff() {
    ASSERT_TRUE(TestSupport::waitUntil([&] { return alertMessages().contains(kForcedText); }, 10000));
    EXPECT_EQ(alertMessages().count(kForcedText), 1);
    EXPECT_EQ(delegate->tabBarVC()->selectedIndex(), int(AppDelegate::FindTab));
    EXPECT_NE(loginScreen(), nullptr);
    EXPECT_FALSE(LoginManager::sharedManager()->isLogin());
    EXPECT_FALSE(chat().isLoggedIn());
  }
  // Back in through the login screen's fields and button.
  void logInAgain() {
    for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(0, false);
    LoginViewController_ *screen = loginScreen();
    ASSERT_NE(screen, nullptr);
    screen->numberText()->clear();
    QTest::keyClicks(screen->numberText(), kPhone);
    screen->PWDText()->clear();
    QTest::keyClicks(screen->PWDText(), kPassword);
    const int before = logins;
    QTest::mouseClick(screen->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return logins > before || !alertMessages().isEmpty(); }, 10000));
    EXPECT_TRUE(alertMessages().isEmpty()) << alertMessages().join(",").toStdString();
    EXPECT_EQ(logins, before + 1);
    EXPECT_TRUE(LoginManager::sharedManager()->isLogin());
    EXPECT_TRUE(chat().isLoggedIn());
    EXPECT_EQ(chat().currentLogin().value("username").toString(), kMember);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return loginScreen() == nullptr; }, 10000));
  }
};

TEST_F(ForcedLogOffEndToEndTest, SignInOnASecondDeviceForcesTheMemberOffAndTheyLogInAgain) {
  launchSignedIn();
  delegate->tabBarVC()->tapTab(AppDelegate::PersonTab);
  ASSERT_EQ(delegate->tabBarVC()->selectedIndex(), int(AppDelegate::PersonTab));

  kick(kMember);
  expectForcedOff();
  logInAgain();

  // Signed in again, the member can be forced off again.
  kick(kMember);
  expectForcedOff();
}

TEST_F(ForcedLogOffEndToEndTest, WithAPickerOpenNothingHappensUntilItCloses) {
  launchSignedIn();
  // An album picker is open.
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(false);
  kick(kMember);
  for (int i = 0; i < 6; ++i) advance(FindAndNewViewController::kForcedLogOffPollSeconds);
  EXPECT_FALSE(alertMessages().contains(kForcedText));
  EXPECT_EQ(loginScreen(), nullptr);
  EXPECT_TRUE(LoginManager::sharedManager()->isLogin());

  // The picker closes: the next poll forces the member off.
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
  advance(FindAndNewViewController::kForcedLogOffPollSeconds);
  expectForcedOff();
  logInAgain();
}

TEST_F(ForcedLogOffEndToEndTest, AHubThatOnlyRanUserDidLoginDoesNotHearTheSecondDevice) {
  // Nothing saved: the hub shows the login screen and has heard no "login".
  launch();
  ASSERT_NE(loginScreen(), nullptr);
  loginScreen()->dismissViewController(false);
  settle();
  hub()->userDidLogin();
  ASSERT_TRUE(LoginManager::sharedManager()->isLogin());
  Preferences::standard().setObject(QStringLiteral("token"), imseed::mintToken(*standin, kMember));
  bool signedIn = false;
  chat().signIn(kMember, QString::fromUtf8(BuildConfig::kImPassword),
                [&](const QVariantMap &, const ImError &error) { signedIn = !error.isError(); });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return signedIn; }, 10000));

  kick(kMember);
  advance(FindAndNewViewController::kForcedLogOffPollSeconds);
  EXPECT_FALSE(alertMessages().contains(kForcedText));
  EXPECT_EQ(loginScreen(), nullptr);
  EXPECT_TRUE(LoginManager::sharedManager()->isLogin());
}

}  // namespace
