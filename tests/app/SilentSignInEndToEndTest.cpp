// The running app against the in-process stand-in hosts: a member whose
// login the login screen saved starts the app and is signed in silently.
#include <QTemporaryDir>

#include "AppFixture.h"
#include "BuildConfig.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "NotificationCenter.h"
#include "PushService.h"
#include "SessionStore.h"
#include "Standin.h"
#include "TestSupport.h"

class SilentSignInEndToEndTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    standin = std::make_unique<Standin>(state.path());
    ASSERT_TRUE(standin->start());
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort()));
    ImClient::shared().setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(standin->wsPort())));
    NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("login"),
                                                    [this](const Notification &) { ++logins; });
    NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("failLogin"),
                                                    [this](const Notification &) { ++failures; });
  }
  void TearDown() override {
    NotificationCenter::defaultCenter().removeObserver(&observer);
    ImChatService &chat = ImClient::shared().chatService();
    chat.setAutoLoginEnabled(false);
    chat.signOut(false);
    AppFixture::TearDown();
    standin->stop();
    ImClient::shared().setHostAddress(QUrl(QString::fromUtf8(BuildConfig::kImHost)));
  }
  // What the login screen keeps after a successful login of a seed member.
  static void saveLogin(const QString &cruId, const QString &phone, const QString &password) {
    SessionStore::setUserInfoRecord({{"cruID", cruId}, {"sName", "旧名字"}, {"yl2", ""}});
    SessionStore::setSavedCredentials(phone, password);
    Preferences::standard().setObject(SessionStore::kTempPhone, phone);
  }

  QTemporaryDir state;
  std::unique_ptr<Standin> standin;
  QObject observer;
  int logins = 0, failures = 0;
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
