// The running app against the in-process stand-in hosts: a member whose
// login the login screen saved starts the app and is signed in silently.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "BuildConfig.h"
#include "ChatListViewController.h"
#include "ChatViewController.h"
#include "PageOpener.h"
#include "PersonsAndGroupViewController.h"
#include "Screenshots.h"
#include "SecureStore.h"
#include "SupplysAndDemandsViewController.h"
#include "TcpRelay.h"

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
    EXPECT_TRUE(TestSupport::waitUntil([] { return !ShownAlerts::messages().isEmpty(); }, 10000))
        << "an alert after signing in as " << phone.toStdString();
    const QString alert = ShownAlerts::messages().value(0);
    ShownAlerts::dismissAll();
    return alert;
  }

  // The words of 消息's network header, empty while it is hidden (whether or
  // not its tab shows now).
  static QString headerText(ChatListViewController *list) {
    QWidget *header = list->tableView()->tableHeaderView();
    if (!header || !header->isVisibleTo(list->tableView())) return {};
    QStringList texts;
    for (QLabel *l : header->findChildren<QLabel *>())
      if (!l->text().isEmpty()) texts << l->text();
    return texts.join(' ');
  }
  ChatListViewController *chatList() {
    delegate->tabBarVC()->tapTab(AppDelegate::NewsTab);
    settle();
    auto *list = qobject_cast<ChatListViewController *>(delegate->news()->viewControllers().value(0));
    return list && list->isViewLoaded() ? list : nullptr;
  }
  // The login screen presented over the hub, filled in with the saved login.
  void expectFilledLoginScreen() {
    auto *login = qobject_cast<LoginViewController_ *>(presentedLogin());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->numberText()->text(), QStringLiteral("13800138001"));
    EXPECT_EQ(login->PWDText()->text(), QStringLiteral("zhangwei123"));
    EXPECT_EQ(delegate->tabBarVC()->selectedIndex(), AppDelegate::FindTab);
    EXPECT_FALSE(LoginManager::sharedManager()->isLogin());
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

// The messaging port refuses as the app starts: the member is in, 消息 lists
// the chats the device keeps under its "网络异常" header, a chat opened from a
// supply post shows its kept messages; once the port answers, the link is made
// again as a dropped one is: the header goes and 好友录 lists the friends.
TEST_F(SilentSignInEndToEndTest, MessagingPortRefusingAtStartKeepsTheChatsAndConnectsOnceItAnswers) {
  saveLogin("100231", "13800138001", "zhangwei123");
  // The last run: signed in to messaging, a chat with 李娜 kept, automatic sign-in on.
  ImChatService &chat = ImClient::shared().chatService();
  ImClient::shared().startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), QString::fromUtf8(BuildConfig::kImPushCert));
  bool signedIn = false;
  chat.signIn("100231", QString::fromUtf8(BuildConfig::kImPassword),
              [&](const QVariantMap &, const ImError &e) { signedIn = !e.isError(); });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return signedIn; }, 10000));
  ImMessagePtr kept = ImMessage::create("1002417", {ImMessageBody::createWith(ImTextContent::create("明天见"))});
  chat.sendMessageAsync(kept);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return kept->sendPhase() == ImSendState::Delivered; }, 10000));
  chat.setAutoLoginEnabled(true);
  // The process ends; what it saved for the next start stays.
  const QString account = Preferences::standard().stringForKey("im.lastAccount");
  const QString password = SecureStore::secret("im.password");
  ASSERT_EQ(account, "100231");
  chat.signOut(false);
  Preferences::standard().setBool("im.autoLogin", true);
  SecureStore::setSecret("im.password", password);

  TcpRelay relay(standin->wsPort());
  SessionTestState::useMessagingPort(relay.port());
  launch();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return logins > 0 || failures > 0; }, 10000));
  EXPECT_EQ(failures, 0);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return chat.isReconnectScheduled(); }, 10000));
  EXPECT_EQ(chat.state(), ImChatService::State::Reconnecting);

  delegate->tabBarVC()->tapTab(AppDelegate::NewsTab);
  settle();
  auto *list = qobject_cast<ChatListViewController *>(delegate->news()->viewControllers().value(0));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->isViewLoaded());
  EXPECT_EQ(headerText(list), QStringLiteral("网络异常"));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return list->dataSource().size() == 1; }, 10000));
  EXPECT_EQ(list->dataSource().first()->peer(), QStringLiteral("1002417"));
  Screenshots::keep(delegate->window()->grab().toImage(), QStringLiteral("chat-list-connecting-offscreen.png"));

  // A chat opened from a supply post shows what the device keeps of it.
  delegate->tabBarVC()->tapTab(AppDelegate::FindTab);
  settle();
  pages::push(delegate->find()->viewControllers().value(0), pages::SupplyZone{});
  settle();
  auto *supply = qobject_cast<SupplysAndDemandsViewController *>(delegate->find()->topViewController());
  ASSERT_NE(supply, nullptr);
  supply->connectWithSomeBodyData({{"CRUID", "1002417"}, {"yl3", QStringLiteral("李娜")}});
  settle();
  auto *chatPage = qobject_cast<ChatViewController *>(delegate->find()->topViewController());
  ASSERT_NE(chatPage, nullptr);
  // (The process's data folder keeps the chat stores of earlier runs of this case.)
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !chatPage->messages().isEmpty(); }, 10000));
  EXPECT_EQ(chatPage->messages().last()->firstBody().text, QStringLiteral("明天见"));

  // The port answers: the next attempt signs in.
  ASSERT_TRUE(relay.open());
  clock->advance(ImChatService::kFirstRetrySeconds);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return chat.state() == ImChatService::State::LoggedIn; }, 10000));
  settle();
  EXPECT_EQ(headerText(list), QString());
  auto *friends = qobject_cast<PersonsAndGroupViewController *>(delegate->person()->viewControllers().value(0));
  ASSERT_NE(friends, nullptr);
  // 张伟's seed friends come with the sign-in; the fixed rows come first.
  ASSERT_TRUE(TestSupport::waitUntil(
      [&] { return friends->dataSource().size() > PersonsAndGroupViewController::kFixedRows; }, 10000));
}

// The messaging port refuses as the app starts, so the member is let in;
// meanwhile his password is changed on another device, which ends his
// sessions. When the
// port answers, the host refuses the saved sign-in: the member's session has
// ended, and the login screen comes back filled in, saying so; 消息 keeps its
// "网络异常" header, since nothing is connected.
TEST_F(SilentSignInEndToEndTest, MessagingRefusingTheSavedSignInLaterBringsTheLoginScreen) {
  saveLogin("100231", "13800138001", "zhangwei123");
  ImChatService &chat = ImClient::shared().chatService();
  TcpRelay relay(standin->wsPort());
  SessionTestState::useMessagingPort(relay.port());
  launch();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return logins > 0 || failures > 0; }, 10000));
  EXPECT_EQ(failures, 0);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return chat.isReconnectScheduled(); }, 10000));
  // The API side's reply has landed: the record the server sent.
  ASSERT_TRUE(TestSupport::waitUntil(
      [] { return SessionStore::userInfoRecord().value("sName").toString() == QStringLiteral("张伟"); }, 10000));
  ChatListViewController *list = chatList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(headerText(list), QStringLiteral("网络异常"));

  {
    // His password changed on another device ends every session of his (a
    // log-off there would end that device's session only).
    const QString elsewhere = imseed::apiToken(standin->httpPort(), imseed::kZhang);
    httplib::Client http("127.0.0.1", standin->httpPort());
    const auto changed = http.Post(Standin::apiPrefix() + "Account/ChangePasswordAPP",
                                   httplib::Headers{{"token", elsewhere.toStdString()},
                                                    {"phone", "13800138001"},
                                                    {"cuser", "100231"}},
                                   httplib::Params{{"OldPassword", "zhangwei123"},
                                                   {"NewPassword", "changed2026"},
                                                   {"ConfirmPassword", "changed2026"}});
    ASSERT_TRUE(changed && changed->body.find("\"Result\":1") != std::string::npos);
  }

  ASSERT_TRUE(relay.open());
  clock->advance(ImChatService::kFirstRetrySeconds);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return presentedLogin() != nullptr; }, 10000));
  settle();
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"登录已失效，请重新登录"});
  EXPECT_EQ(chat.state(), ImChatService::State::LoggedOut);
  ASSERT_NO_FATAL_FAILURE(expectFilledLoginScreen());
  EXPECT_EQ(headerText(list), QStringLiteral("网络异常"));
}

// The app starts while both hosts are down: it ends on the login screen,
// filled in with the saved login, which says that the host cannot be reached
// (the words of that screen's own failed login); nothing signs in behind it
// once the hosts answer.
TEST_F(SilentSignInEndToEndTest, AStartWhileTheHostsAreDownSaysSoOnTheLoginScreen) {
  saveLogin("100231", "13800138001", "zhangwei123");
  ImChatService &chat = ImClient::shared().chatService();
  TcpRelay api(standin->httpPort()), messaging(standin->wsPort());
  HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(api.port()));
  SessionTestState::useMessagingPort(messaging.port());
  launch();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return failures > 0; }, 10000));
  settle();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !ShownAlerts::messages().isEmpty(); }, 10000));
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"与服务器断开连接"});
  ASSERT_NO_FATAL_FAILURE(expectFilledLoginScreen());
  EXPECT_EQ(chat.state(), ImChatService::State::LoggedOut);

  ASSERT_TRUE(api.open());
  ASSERT_TRUE(messaging.open());
  clock->advance(ImChatService::kLastRetrySeconds);
  settle();
  EXPECT_EQ(chat.state(), ImChatService::State::LoggedOut);
  EXPECT_EQ(failures, 1);
  ASSERT_NO_FATAL_FAILURE(expectFilledLoginScreen());
}
