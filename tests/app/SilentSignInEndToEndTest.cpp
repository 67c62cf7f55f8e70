// The running app against the in-process stand-in hosts: a member whose
// login the login screen saved starts the app and is signed in silently.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "LoginManagerTestSeam.h"
#include "LoginViewController_.h"
#include "PushService.h"
#include "ShownAlerts.h"
#include "StandinAppFixture.h"
#include "TestSupport.h"
#include "Window.h"

class SilentSignInEndToEndTest : public StandinAppFixture {
 protected:
  // A seed member's login saved under an older name than the server's.
  void saveLogin(const QString &cruId, const QString &phone, const QString &password) {
    StandinAppFixture::saveLogin(cruId, QStringLiteral("旧名字"), phone, password);
  }

  // A login on the login screen that the server refuses; answers its alert.
  static QString failedLoginAttempt(const QString &phone, const QString &password) {
    ui::Window window;
    auto *root = new ui::ViewController;
    window.setRootViewController(root);
    window.makeKeyAndVisible();
    auto *login = new LoginViewController_;
    root->presentViewController(login, false);
    login->numberText()->setText(phone);
    login->PWDText()->setText(password);
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
    TestSupport::waitUntil([] { return !ShownAlerts::messages().isEmpty(); }, 10000);
    const QString alert = ShownAlerts::messages().value(0);
    ShownAlerts::dismissAll();
    return alert;
  }
};

TEST_F(SilentSignInEndToEndTest, SavedLoginSignsInAtStartAndOpensTheContactsTab) {
  saveLogin("100231", "13800138001", "zhangwei123");
  launch();
  EXPECT_TRUE(hudTexts().contains(QStringLiteral("连接中...")));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return logins > 0 || failures > 0; }, 10000));
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(LoginManager::sharedManager()->isLogin());
  EXPECT_TRUE(ImClient::shared().chatService().isLoggedIn());
  // The record the server sent replaces the saved one.
  ASSERT_TRUE(TestSupport::waitUntil(
      [] { return SessionStore::userInfoRecord().value("sName").toString() == QStringLiteral("张伟"); }, 10000));
  EXPECT_EQ(SessionStore::memberId(), QStringLiteral("100231"));
  EXPECT_EQ(PushService::shared().alias(), QStringLiteral("100231"));
  EXPECT_TRUE(hudTexts().contains(QStringLiteral("连接成功")));

  delegate->tabBarVC()->tapTab(AppDelegate::PersonTab);
  EXPECT_EQ(delegate->tabBarVC()->selectedIndex(), AppDelegate::PersonTab);
}

TEST_F(SilentSignInEndToEndTest, WrongSavedPasswordEndsLoggedOut) {
  saveLogin("100231", "13800138001", "wrongpassword");
  launch();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return failures > 0; }, 10000));
  EXPECT_FALSE(LoginManager::sharedManager()->isLogin());
  EXPECT_EQ(delegate->tabBarVC()->selectedIndex(), AppDelegate::FindTab);
}

TEST_F(SilentSignInEndToEndTest, NoSavedLoginSendsNothing) {
  SessionStore::setSavedCredentials("1380013", "zhangwei123");  // 7 characters
  Preferences::standard().setObject(SessionStore::kTempPhone, "13800138001");
  launch();
  QCoreApplication::processEvents();
  EXPECT_FALSE(hudTexts().contains(QStringLiteral("连接中...")));
  EXPECT_EQ(logins + failures, 0);
  EXPECT_FALSE(LoginManager::sharedManager()->isLogin());
}

TEST_F(SilentSignInEndToEndTest, AFailedLoginAsAnotherMemberLeavesTheSavedLoginWhole) {
  struct Case {
    const char *name;
    const char *phone, *password, *alert;
  };
  // 李娜 with a wrong password; 陈静, whose identity is not verified yet.
  const Case cases[] = {{"wrong password", "13912345672", "notherpassword", "用户不存在或密码错误！请重试"},
                        {"unverified member", "17712345675", "chenjing99", "用户身份信息未验证！请验证"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    saveLogin("100231", "13800138001", "zhangwei123");
    EXPECT_EQ(failedLoginAttempt(c.phone, c.password), QString::fromUtf8(c.alert));
    EXPECT_EQ(Preferences::standard().objectForKey(SessionStore::kTempPhone).toString(), QString::fromUtf8(c.phone));

    // The next start signs in as the member whose login was saved.
    ImClient::shared().chatService().signOut(false);
    LoginManagerTestSeam::reset();
    logins = failures = 0;
    LoginManager::sharedManager()->userLogin();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return logins > 0 || failures > 0; }, 10000));
    ASSERT_TRUE(TestSupport::waitUntil(
        [] { return SessionStore::userInfoRecord().value("sName").toString() == QStringLiteral("张伟"); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(Preferences::standard().objectForKey(SessionStore::kTempPhone).toString(), QStringLiteral("13800138001"));
    EXPECT_EQ(SessionStore::memberId(), QStringLiteral("100231"));
  }
}
