// The settings screen's password change and log-off: the checks in their
// order, what travels (texts as typed, the "phone" and "cuser" headers),
// the host's words for a refusal that has them and "修改失败" for any other
// failure, and the order of the steps after a change
// or a log-off, with the saved credentials kept or emptied; the messaging
// sign-out refused once, four times and five times.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "ApiHttpClient.h"
#include "ChatViewController.h"
#include "ImSignOutTestSeam.h"
#include "MeService.h"
#include "SessionStore.h"
#include "SettingsFixture.h"
#include "Value.h"

using Section = MyDetailSettingViewController::Section;

// The checks run in a fixed order: length of all three texts, then new against confirmation, then
// new against old. Six characters pass and five fail. Cases that break two rules show the order:
// "ghijkl" with "ghijk" is both short and unequal, and the length text wins. Length counts UTF-16
// units, so "abcd" plus one emoji is 4 + 2 = 6 and passes.
TEST(PasswordChecks, TheFirstFailedCheckWins) {
  struct Case {
    const char *name;
    QString oldPassword, newPassword, confirmation, alert;  // null alert: passes
  };
  const QString shortText = QStringLiteral("密码位数须大于6");
  const Case cases[] = {
      {"six everywhere", "abcdef", "ghijkl", "ghijkl", QString()},
      {"old of five", "abcde", "ghijkl", "ghijkl", shortText},
      {"new of five typed twice alike: length before equality", "abcdef", "ghijk", "ghijk", shortText},
      {"confirmation of five", "abcdef", "ghijkl", "ghijk", shortText},
      {"mismatch", "abcdef", "ghijkl", "ghijkm", QStringLiteral("两次输入新密码不一样")},
      {"old equals new", "abcdef", "abcdef", "abcdef", QStringLiteral("新旧密码相同")},
      {"case counts", "abcdef", "ABCDEF", "ABCDEF", QString()},
      {"an emoji counts two", "abcd\xF0\x9F\x98\x80", "ghijkl", "ghijkl", QString()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString got = MeService::checkPasswords(QString::fromUtf8(c.oldPassword.toUtf8()), c.newPassword, c.confirmation);
    // Null is compared on its own because a null QString equals an empty one. Without this line an
    // empty alert text would pass for "no alert".
    EXPECT_EQ(got.isNull(), c.alert.isNull());
    EXPECT_EQ(got, c.alert);
  }
}

// Starts each test with a member signed in to messaging and a saved login, and writes down the
// state of the app at the moment the log-off notice arrives.
class SettingsAccountTest : public SettingsSuite {
 protected:
  void SetUp() override {
    SettingsSuite::SetUp();
    client = &signedIn(imseed::kZhang);
    ChatSendHelper::setChatService(&client->chatService());
    SessionStore::setSavedCredentials(QStringLiteral("13800138001"), QStringLiteral("zhangwei123"));
    // The state is read inside the observer, so each entry freezes how far the steps had come when
    // the notice was posted. "tab 2 stack 1 signedIn 0" means that the tab was already switched,
    // the pages were already popped and messaging was already signed out. Checking after the test
    // has settled could not show that order.
    NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("userDidLogOff"), [this](const Notification &) {
      steps << QStringLiteral("userDidLogOff tab %1 stack %2 signedIn %3")
                   .arg(tabs->selectedIndex())
                   .arg(meNav->viewControllers().size())
                   .arg(client->chatService().isLoggedIn());
    });
  }
  void TearDown() override {
    ShownAlerts::dismissAll();
    SettingsSuite::TearDown();
  }
  ui::AlertController *passwordAlert() {
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers())
      if (a->title() == "修改密码") return a;
    return nullptr;
  }
  // Opens the alert through the real button, fills old, new and confirmation in that order and
  // confirms. A failed ASSERT in here ends this helper and not the calling test, so the test's own
  // checks still run afterwards.
  void typePasswords(const QString &o, const QString &n, const QString &c) {
    button(Section::ChangePassword)->click();
    settle();
    ui::AlertController *alert = passwordAlert();
    ASSERT_NE(alert, nullptr);
    const QList<QLineEdit *> fields = alert->textFields();
    ASSERT_EQ(fields.size(), 3);
    fields[0]->setText(o);
    fields[1]->setText(n);
    fields[2]->setText(c);
    ASSERT_TRUE(alert->tapButton("修改"));
    settle();
  }

  ImClient *client = nullptr;
  QObject observer;
  QStringList steps;
};

TEST_F(SettingsAccountTest, ThePasswordAlertHasThreeSecureFields) {
  open();
  button(Section::ChangePassword)->click();
  settle();
  ui::AlertController *alert = passwordAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), "请输入以下信息");
  QStringList placeholders;
  for (QLineEdit *f : alert->textFields()) {
    placeholders << f->placeholderText();
    EXPECT_EQ(f->echoMode(), QLineEdit::Password);
  }
  EXPECT_EQ(placeholders, (QStringList{"请输入原密码", "请输入新密码", "请再输入新密码"}));
  ASSERT_TRUE(alert->tapButton("取消"));
  settle();
  // Counts requests to any path, so opening the screen and cancelling the alert must both stay off
  // the network.
  EXPECT_EQ(api.requestCount(), 0);
}

TEST_F(SettingsAccountTest, AFailedCheckSendsNothing) {
  open();
  // Old is long enough and both new texts agree, so the length of five is the one thing that can
  // stop this change.
  typePasswords("abcdef", "ghijk", "ghijk");
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"密码位数须大于6"});
  EXPECT_TRUE(requestsTo("/Account/ChangePasswordAPP").isEmpty());
}

TEST_F(SettingsAccountTest, AChangeSendsTheTextsAsTypedWithTheMembersHeaders) {
  api.on("/Account/ChangePasswordAPP", {.body = R"({"Result":1})"});
  open();
  // The "&" and "+" are chosen on purpose: in a form body an unescaped "&" ends the field and a
  // "+" is read as a space. The host must get the password back exactly as typed.
  typePasswords("zhangwei123", "new&pass+1", "new&pass+1");
  ASSERT_TRUE(waitFor([&] { return !requestsTo("/Account/ChangePasswordAPP").isEmpty(); }));
  const TestHost::Request sent = requestsTo("/Account/ChangePasswordAPP").first();
  EXPECT_EQ(sent.form("OldPassword"), "zhangwei123");
  EXPECT_EQ(sent.form("NewPassword"), "new&pass+1");
  EXPECT_EQ(sent.form("ConfirmPassword"), "new&pass+1");
  EXPECT_EQ(sent.header("phone"), "13800138001");
  EXPECT_EQ(sent.header("cuser"), "100231");
  ASSERT_TRUE(waitFor([&] { return !steps.isEmpty(); }));
  // Signed out first, then back on the root with the discover tab chosen.
  EXPECT_EQ(steps, QStringList{"userDidLogOff tab 2 stack 1 signedIn 0"});
  // Waited for separately, since the alert need not be up yet when the log-off notice is posted.
  ASSERT_TRUE(waitFor([&] { return ShownAlerts::messages().contains("修改密码成功,请重新登录"); }));
  // The saved login follows the change: the login screen fills in the new password.
  EXPECT_EQ(SessionStore::savedCredentials().value("password").toString(), "new&pass+1");
  // The headers stay on the shared client for later requests.
  EXPECT_EQ(ApiHttpClient::sharedClient()->valueForHTTPHeaderField("cuser"), "100231");
}

// The host's message is shown only if it has more than blanks; two spaces fall back to "修改失败", as
// does a reply without a message. In the dropped case the scripted body reports success, but the
// connection closes after the headers, so it must not count as a change.
TEST_F(SettingsAccountTest, AnyFailureShowsOneAlertAndKeepsTheMemberSignedIn) {
  struct Case {
    const char *name;
    TestHost::Reply reply;
    const char *said;
  };
  const Case cases[] = {
      {"refused with the host's words", {.body = R"({"Result":-4,"Message":"原密码错误"})"}, "原密码错误"},
      {"refused with blank words", {.body = R"({"Result":-4,"Message":"  "})"}, "修改失败"},
      {"refused", {.body = R"({"Result":-4})"}, "修改失败"},
      {"dropped", {.body = R"({"Result":1})", .fault = TestHost::Reply::Fault::CloseAfterHeaders}, "修改失败"},
      {"no JSON", {.body = "oops", .contentType = "text/plain"}, "修改失败"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    api.on("/Account/ChangePasswordAPP", c.reply);
    open();
    typePasswords("zhangwei123", "abcdefg", "abcdefg");
    ASSERT_TRUE(waitFor([&] { return !ShownAlerts::messages().isEmpty(); }));
    settle();
    // Comparing the whole list, after settling, also catches a second alert for the same failure.
    EXPECT_EQ(ShownAlerts::messages(), QStringList{c.said});
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_TRUE(client->chatService().isLoggedIn());
    ShownAlerts::dismissAll();
    // Leaves the settings screen, so that the next case opens a fresh one from the root.
    meNav->popToRootViewController(false);
    settle();
  }
}

// The login flag and the messaging session are separate states. Here the flag is off while
// messaging is still signed in, and the button must go by the flag: a hint, no question, and the
// session left alone.
TEST_F(SettingsAccountTest, LogOffWhileNotLoggedInOnlyHints) {
  LoginManager::sharedManager()->setIsLogin(false);
  open();
  button(Section::LogOff)->click();
  settle();
  EXPECT_TRUE(shownHints().contains("暂时不可用"));
  EXPECT_TRUE(ui::AlertController::visibleAlertControllers().isEmpty());
  EXPECT_TRUE(client->chatService().isLoggedIn());
}

// Declining comes first and must leave the member signed in; the same button then asks again.
TEST_F(SettingsAccountTest, LogOffAsksThenSignsOutForgetsTheCredentialsAndCloses) {
  LoginManager::sharedManager()->setIsLogin(true);
  open();
  button(Section::LogOff)->click();
  settle();
  ui::AlertController *ask = alertWith("是否退出当前登录帐号？");
  ASSERT_NE(ask, nullptr);
  ASSERT_TRUE(ask->tapButton("不"));
  settle();
  EXPECT_TRUE(client->chatService().isLoggedIn());
  button(Section::LogOff)->click();
  settle();
  ASSERT_TRUE(alertWith("是否退出当前登录帐号？")->tapButton("好的"));
  ASSERT_TRUE(waitFor([&] { return !steps.isEmpty(); }));
  // The stack still holds 2 pages here, unlike after a password change, where it is down to 1: the
  // log-off posts its notice before it pops the settings screen.
  EXPECT_EQ(steps, QStringList{"userDidLogOff tab 2 stack 2 signedIn 0"});
  EXPECT_TRUE(SessionStore::savedCredentials().isEmpty());
  EXPECT_TRUE(Value::isMap(Preferences::standard().objectForKey("lastCount")));
  settle();
  EXPECT_EQ(meNav->viewControllers().size(), 1) << "the settings screen is popped last";
}

TEST_F(SettingsAccountTest, ContactUsOpensTheChatWithTheServiceDesk) {
  open();
  button(Section::ContactUs)->click();
  settle();
  auto *chat = qobject_cast<ChatViewController *>(meNav->topViewController());
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->chatter(), "6209");
  EXPECT_EQ(chat->title(), "管理员");
}

// The messaging sign-out refused a given number of times (the SDK's own
// sign-out never fails): five attempts in all, then one alert.
TEST_F(SettingsAccountTest, ThePasswordChangeRetriesTheSignOutFiveTimesInAll) {
  const ImError refused = ImError::make(ImError::Timeout);
  const QString failedText = QStringLiteral("退出失败,请重试 \n error code : ") + refused.description();
  // One attempt follows each refusal, up to five in all. With 1 refusal the second attempt goes
  // through, with 4 the fifth does, and with 5 none is left and the failure alert appears.
  for (int failures : {1, 4, 5}) {
    SCOPED_TRACE(failures);
    // The rounds share one client. A round that succeeded has signed the member out, so the next
    // one must sign in again, and the old steps are cleared.
    if (!client->chatService().isLoggedIn()) signIn(*client, "100231");
    steps.clear();
    api.on("/Account/ChangePasswordAPP", {.body = R"({"Result":1})"});
    open();
    ImSignOutTestSeam::failNext(&client->chatService(), failures, refused);
    typePasswords("zhangwei123", "abcdefg", "abcdefg");
    ASSERT_TRUE(waitFor([&] { return !ShownAlerts::messages().isEmpty(); }));
    settle();
    // For five refusals this shows that five attempts were made. A sixth would have succeeded,
    // which the empty steps and the live session below rule out.
    EXPECT_EQ(ImSignOutTestSeam::failuresLeft(&client->chatService()), 0) << "every refusal was met by an attempt";
    if (failures < 5) {
      EXPECT_EQ(steps, QStringList{"userDidLogOff tab 2 stack 1 signedIn 0"});
      EXPECT_EQ(ShownAlerts::messages(), QStringList{"修改密码成功,请重新登录"});
    } else {
      EXPECT_EQ(ShownAlerts::messages(), QStringList{failedText});
      EXPECT_TRUE(steps.isEmpty());
      EXPECT_TRUE(client->chatService().isLoggedIn()) << "the member stays signed in";
      EXPECT_EQ(meNav->topViewController(), page.data());
    }
    // The host took the new password whatever the sign-out did: it is the saved one.
    EXPECT_EQ(SessionStore::savedCredentials().value("password").toString(), "abcdefg");
    ShownAlerts::dismissAll();
    meNav->popToRootViewController(false);
    // A successful round leaves tab 2 selected, so the starting tab is restored by hand.
    tabs->setSelectedIndex(4);
    settle();
  }
}

// Runs two log-offs on the same settings page, because the attempt counter lives in the page and
// must not carry over from the failed one.
TEST_F(SettingsAccountTest, TheLogOffRetriesItsSignOutAndCountsAnewAfterFiveFailures) {
  const ImError refused = ImError::make(ImError::Timeout);
  LoginManager::sharedManager()->setIsLogin(true);
  const QVariantMap lastCount = Preferences::standard().objectForKey("lastCount").toMap();
  // An empty map here would make the later checks, unchanged after the failure and empty after the
  // success, prove nothing.
  ASSERT_FALSE(lastCount.isEmpty());
  open();
  const auto logOff = [&] {
    button(Section::LogOff)->click();
    settle();
    ui::AlertController *ask = alertWith("是否退出当前登录帐号？");
    ASSERT_NE(ask, nullptr);
    ASSERT_TRUE(ask->tapButton("好的"));
  };
  // Five refusals: one alert, the counter back at 0, nothing else changed.
  ImSignOutTestSeam::failNext(&client->chatService(), 5, refused);
  logOff();
  ASSERT_TRUE(waitFor([&] { return !ShownAlerts::messages().isEmpty(); }));
  // Settles for longer than usual, so that a late extra attempt or a late step would show up
  // before the checks.
  settle(30);
  EXPECT_EQ(ShownAlerts::messages(), QStringList{QStringLiteral("退出失败,请重试 \n error code : ") + refused.description()});
  EXPECT_EQ(ImSignOutTestSeam::failuresLeft(&client->chatService()), 0);
  // If the counter stayed at its limit, the next try would have no retries left.
  EXPECT_EQ(page->flag(), 0);
  EXPECT_TRUE(steps.isEmpty());
  EXPECT_TRUE(client->chatService().isLoggedIn());
  EXPECT_EQ(SessionStore::savedCredentials().value("password").toString(), "zhangwei123");
  EXPECT_EQ(Preferences::standard().objectForKey("lastCount").toMap(), lastCount);
  EXPECT_EQ(meNav->topViewController(), page.data());
  ShownAlerts::dismissAll();
  // Four refusals on the next try: the fifth attempt, counted anew, goes through.
  ImSignOutTestSeam::failNext(&client->chatService(), 4, refused);
  // Attempts one to four are refused and the fifth succeeds. This works only when counting starts
  // from zero again, so it checks the reset by its effect as well.
  logOff();
  ASSERT_TRUE(waitFor([&] { return !steps.isEmpty(); }));
  settle();
  EXPECT_EQ(steps, QStringList{"userDidLogOff tab 2 stack 2 signedIn 0"});
  EXPECT_EQ(ImSignOutTestSeam::failuresLeft(&client->chatService()), 0);
  EXPECT_TRUE(ShownAlerts::messages().isEmpty());
  EXPECT_TRUE(SessionStore::savedCredentials().isEmpty());
  // Only a completed log-off empties the saved login and lastCount; after the five refusals above
  // both were still as before.
  EXPECT_TRUE(Preferences::standard().objectForKey("lastCount").toMap().isEmpty());
  EXPECT_EQ(meNav->viewControllers().size(), 1);
}
