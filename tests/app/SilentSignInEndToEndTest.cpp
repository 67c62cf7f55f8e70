// The running app against the in-process stand-in hosts: a member whose
// login the login screen saved starts the app and is signed in silently.
#include "PushService.h"
#include "StandinAppFixture.h"
#include "TestSupport.h"

class SilentSignInEndToEndTest : public StandinAppFixture {
 protected:
  // A seed member's login saved under an older name than the server's.
  void saveLogin(const QString &cruId, const QString &phone, const QString &password) {
    StandinAppFixture::saveLogin(cruId, QStringLiteral("旧名字"), phone, password);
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
