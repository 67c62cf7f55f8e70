// When the hub brings up the login screen: at the session start without a
// saved login, after a failed silent sign-in and after log-off; never twice.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "ApiHttpClient.h"
#include "BuildConfig.h"
#include "Clock.h"
#include "FindAndNewViewController.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "LoginManager.h"
#include "LoginViewController_.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "Preferences.h"
#include "Screen.h"
#include "SecureStore.h"
#include "SessionStore.h"
#include "TestHost.h"
#include "TestSupport.h"
#include "Window.h"

namespace {

class HubLoginScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>(1700000000.0);
    Clock::install(clock);
    ui::Screen::reset();
    Preferences::standard().clear();
    for (const char *secret : {"pw", "lastCount.password"}) SecureStore::removeSecret(secret);
    LoginManager::resetSharedManagerForTesting();
    host.on("/Account/App_Login1", {.body = R"({"Result":-7})"});
    HostConfig::setApiHost(host.baseUrl());
    // No messaging host answers here: a silent sign-in fails on that side too.
    ImClient::shared().setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(host.port())));
    ImClient::shared().chatService().setAutoLoginEnabled(false);
    window = std::make_unique<ui::Window>();
  }
  void TearDown() override {
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ImClient::shared().chatService().signOut(false);
    ApiHttpClient::sharedClient()->cancelAllRequests();
    host.stop();
    HostConfig::reset();
    ImClient::shared().setHostAddress(QUrl(QString::fromUtf8(BuildConfig::kImHost)));
    LoginManager::resetSharedManagerForTesting();
    Clock::install(nullptr);
  }

  // The hub as root of its navigation stack, shown: its session start runs.
  void showHub() {
    hub = new FindAndNewViewController;
    window->setRootViewController(new ui::NavigationController(hub));
    window->makeKeyAndVisible();
  }
  LoginViewController_ *loginScreen() const {
    return hub ? qobject_cast<LoginViewController_ *>(hub->presentedViewController()) : nullptr;
  }
  static void saveLogin() {
    SessionStore::setUserInfoRecord({{"cruID", "100231"}, {"sName", "张伟"}});
    SessionStore::setSavedCredentials("13800138001", "zhangwei123");
    Preferences::standard().setObject(SessionStore::kTempPhone, "13800138001");
  }

  std::shared_ptr<VirtualClock> clock;
  TestHost host;
  std::unique_ptr<ui::Window> window;
  QPointer<FindAndNewViewController> hub;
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
