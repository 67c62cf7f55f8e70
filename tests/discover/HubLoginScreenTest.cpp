// When the hub brings up the login screen: at the session start without a
// saved login, after a failed silent sign-in and after log-off; never twice.
#include "HubFixture.h"

namespace {
using hubtest::HubHostFixture;

// Only the login side: no member on record, no location, no push; the
// messaging side answers nobody.
class HubLoginScreenTest : public HubHostFixture {
 protected:
  // The hub as root of its navigation stack, shown: its session start runs.
  void showHub() {
    hub = new FindAndNewViewController;
    window->setRootViewController(new ui::NavigationController(hub));
    window->makeKeyAndVisible();
  }
  static void saveLogin() {
    SessionStore::setUserInfoRecord({{"cruID", "100231"}, {"sName", "张伟"}});
    SessionStore::setSavedCredentials("13800138001", "zhangwei123");
    Preferences::standard().setObject(SessionStore::kTempPhone, "13800138001");
  }
};

TEST_F(HubLoginScreenTest, SessionStartWithoutSavedLoginPresentsTheLoginScreen) {
  struct Case {
    const char *name;
    QString username;
    QVariant phone;
  };
  const Case cases[] = {
      {"nothing saved", QString(), QVariant()},
      {"username of 7", "1380013", "13800138001"},
      {"phone missing", "13800138001", QVariant()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Preferences::standard().clear();
    if (!c.username.isEmpty()) SessionStore::setSavedCredentials(c.username, "zhangwei123");
    Preferences::standard().setObject(SessionStore::kTempPhone, c.phone);
    showHub();
    ASSERT_NE(loginScreen(), nullptr);
    EXPECT_TRUE(loginScreen()->isAppearing());
    // Nothing is sent for a login that is not saved.
    QCoreApplication::processEvents();
    EXPECT_EQ(host.requestCount(), 0);
  }
}

TEST_F(HubLoginScreenTest, FailedSilentSignInBringsUpTheLoginScreen) {
  saveLogin();
  showHub();
  EXPECT_EQ(loginScreen(), nullptr);
  ASSERT_TRUE(host.waitForRequests(1));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return loginScreen() != nullptr; }));
  EXPECT_FALSE(LoginManager::sharedManager()->isLogin());
  // The screen says the host's answer in its own words, once.
  ASSERT_TRUE(TestSupport::waitUntil([] { return !ui::AlertView::visibleAlerts().isEmpty(); }));
  QStringList alerts;
  for (ui::AlertView *a : ui::AlertView::visibleAlerts()) alerts << a->message();
  EXPECT_EQ(alerts, QStringList{QStringLiteral("用户不存在或密码错误！请重试")});
  // Both sides of the sign-in fail; the second "failLogin" does not stack a second screen.
  LoginViewController_ *first = loginScreen();
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("failLogin"));
  EXPECT_EQ(loginScreen(), first);
}

TEST_F(HubLoginScreenTest, LogOffAfterLoginBringsUpTheLoginScreen) {
  showHub();
  ASSERT_NE(loginScreen(), nullptr);
  // The member signs in on the login screen: it closes and "login" follows.
  loginScreen()->dismissViewController(false);
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("login"));
  EXPECT_TRUE(LoginManager::sharedManager()->isLogin());
  ASSERT_EQ(loginScreen(), nullptr);

  SessionStore::clearSavedCredentials();
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("userDidLogOff"));
  ASSERT_NE(loginScreen(), nullptr);
  EXPECT_FALSE(LoginManager::sharedManager()->isLogin());
  // The log-off left no saved login: the fields are empty.
  EXPECT_TRUE(loginScreen()->numberText()->text().isEmpty());
}

}  // namespace
