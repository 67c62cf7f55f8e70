// The settings screen against the in-process stand-in: a log-off voids the
// member's API session, and a password change voids it too, after which the
// old password is refused and the new one signs in; the credit switch
// decides whether another member may see the member's credit.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QLineEdit>

#include "AccountRoutes.h"
#include "MeRoutes.h"
#include "MyVelquorViewController.h"
#include "RecoveryRoutes.h"
#include "PersonShowDetailViewController.h"
#include "SessionStore.h"
#include "SettingsFixture.h"

using Section = MyDetailSettingViewController::Section;

class SettingsEndToEndTest : public SettingsSuite {
 protected:
  void SetUp() override {
    SettingsSuite::SetUp();
    client = &signedIn(imseed::kZhang);
    actAs(imseed::kZhang, *client, true);
    // Replaces the record stored by the base SetUp; this one has no sCode, so the cases here run
    // without a card number.
    Preferences::standard().setObject(QStringLiteral("userInfo"),
                                      QVariantMap{{"cruID", "100231"}, {"sName", QStringLiteral("张伟")}});
    Preferences::standard().setObject(QStringLiteral("tempPhone"), QStringLiteral("13800138001"));
    token = Preferences::standard().objectForKey(QStringLiteral("token")).toString();
    // A fatal failure in SetUp makes gtest skip the test body, so no case runs with an empty or
    // unknown token.
    ASSERT_FALSE(token.isEmpty());
    ASSERT_FALSE(AccountRoutes::memberForToken(standin->store(), token).isEmpty());
    // Counting, instead of setting a flag, lets a case tell no log-off from one; two posts between
    // polls would miss the waits for exactly 1.
    NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("userDidLogOff"),
                                                    [this](const Notification &) { ++logOffs; });
  }
  void TearDown() override {
    ShownAlerts::dismissAll();
    SettingsSuite::TearDown();
  }
  // Looks in the store directly, so asking sends no request. It tests the token kept by SetUp,
  // whatever Preferences holds by now; an empty member means that no session has it.
  bool tokenLive() { return !AccountRoutes::memberForToken(std::as_const(standin->store()), token).isEmpty(); }

  ImClient *client = nullptr;
  QString token;
  QObject observer;
  int logOffs = 0;
};

TEST_F(SettingsEndToEndTest, LoggingOffVoidsTheSession) {
  LoginManager::sharedManager()->setIsLogin(true);
  open();
  button(Section::LogOff)->click();
  settle();
  ASSERT_TRUE(alertWith("是否退出当前登录帐号？")->tapButton("好的"));
  ASSERT_TRUE(waitFor([&] { return logOffs == 1; }));
  EXPECT_FALSE(client->chatService().isLoggedIn());
  ASSERT_TRUE(waitFor([&] { return !tokenLive(); })) << "the old token is refused after the log-off";
}

TEST_F(SettingsEndToEndTest, AChangedPasswordEndsTheSessionAndTheNewOneSignsIn) {
  // The old password is saved first, so finding the new one at the end proves that the change
  // overwrote it.
  SessionStore::setSavedCredentials(QString::fromLatin1(imseed::kZhang.phone),
                                    QString::fromLatin1(imseed::kZhang.password));
  open();
  button(Section::ChangePassword)->click();
  settle();
  ui::AlertController *alert = nullptr;
  for (ui::AlertController *a : ui::AlertController::visibleAlertControllers())
    if (a->title() == "修改密码") alert = a;
  ASSERT_NE(alert, nullptr);
  // The fields are, in order, the old password, the new one and the new one repeated.
  const QList<QLineEdit *> fields = alert->textFields();
  ASSERT_EQ(fields.size(), 3);
  fields[0]->setText(QString::fromLatin1(imseed::kZhang.password));
  fields[1]->setText(QStringLiteral("xinmima2026"));
  fields[2]->setText(QStringLiteral("xinmima2026"));
  ASSERT_TRUE(alert->tapButton("修改"));
  ASSERT_TRUE(waitFor([&] { return logOffs == 1; }));
  EXPECT_TRUE(ShownAlerts::messages().contains("修改密码成功,请重新登录"));
  // The login screen fills in the new password, not the old one.
  EXPECT_EQ(SessionStore::savedCredentials().value("username").toString(), imseed::kZhang.phone);
  EXPECT_EQ(SessionStore::savedCredentials().value("password").toString(), "xinmima2026");
  // Needs no wait: the page reports success only after the host has answered, and by then the
  // change has voided the token.
  EXPECT_FALSE(tokenLive());
  // An empty token stands for a refused sign-in, so the same helper shows the old password failing
  // here and the new one working below.
  EXPECT_TRUE(imseed::apiToken(standin->httpPort(), imseed::kZhang).isEmpty()) << "the old password is refused";
  const imseed::Member renewed{imseed::kZhang.phone, "xinmima2026", imseed::kZhang.cruID};
  const QString fresh = imseed::apiToken(standin->httpPort(), renewed);
  ASSERT_FALSE(fresh.isEmpty()) << "the new password signs in";
  // The suite's host is shared: the seed password comes back for the next case.
  httplib::Client http("127.0.0.1", standin->httpPort());
  // The request has to carry the fresh token, because the one from SetUp ended with the password
  // change.
  const httplib::Headers headers{{"token", fresh.toStdString()}, {"phone", imseed::kZhang.phone}, {"cuser", "100231"}};
  const auto res = http.Post(Standin::apiPrefix() + "Account/ChangePasswordAPP", headers,
                             httplib::Params{{"OldPassword", "xinmima2026"},
                                             {"NewPassword", imseed::kZhang.password},
                                             {"ConfirmPassword", imseed::kZhang.password}});
  ASSERT_TRUE(res);
  EXPECT_NE(res->body.find("\"Result\":1"), std::string::npos) << res->body;
}

TEST_F(SettingsEndToEndTest, AWrongOldPasswordChangesNothing) {
  open();
  button(Section::ChangePassword)->click();
  settle();
  // On an empty list value(0) gives a null pointer, which the next assertion reports instead of
  // the test crashing.
  ui::AlertController *alert = ui::AlertController::visibleAlertControllers().value(0);
  ASSERT_NE(alert, nullptr);
  const QList<QLineEdit *> fields = alert->textFields();
  ASSERT_EQ(fields.size(), 3);
  fields[0]->setText(QStringLiteral("wrongold1"));
  fields[1]->setText(QStringLiteral("xinmima2027"));
  fields[2]->setText(QStringLiteral("xinmima2027"));
  ASSERT_TRUE(alert->tapButton("修改"));
  ASSERT_TRUE(waitFor([&] { return !ShownAlerts::messages().isEmpty(); }));
  // Comparing the whole list also shows that no second message, such as one of success, came with
  // the refusal.
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"原密码错误"});
  EXPECT_EQ(logOffs, 0);
  EXPECT_TRUE(tokenLive());
  EXPECT_TRUE(client->chatService().isLoggedIn());
}

// After the member's count of wrong old passwords, the page says to try later
// in the host's words, his right one too, and nothing changes; once the
// count's window has passed the right one changes it.
TEST_F(SettingsEndToEndTest, BeyondTheWrongOldPasswordsCountThePageSaysTryLater) {
  // Gives the host's Result code: 1 for a change, -4 for a wrong old password. No answer, or a
  // body without a Result, gives 0. The empty capture list means that standin cannot be reached
  // through this, so it has to stay static or global.
  const auto changeOnTheWire = [](const QString &session, const QString &old, const QString &renewed) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    const httplib::Headers headers{{"token", session.toStdString()}, {"phone", imseed::kZhang.phone}, {"cuser", "100231"}};
    const auto res = http.Post(Standin::apiPrefix() + "Account/ChangePasswordAPP", headers,
                               httplib::Params{{"OldPassword", old.toStdString()},
                                               {"NewPassword", renewed.toStdString()},
                                               {"ConfirmPassword", renewed.toStdString()}});
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("Result").toInt() : 0;
  };
  // Wrong ones until the count is used up (the suite's earlier cases may have spent some of it).
  int wrong = 0;
  // Goes on while the host still answers -4 and stops at the first other code. The bound keeps a
  // host that never limits from looping forever: with a limit of 5, say, five -4 answers pass and
  // a sixth makes wrong 6 and fails the case.
  while (changeOnTheWire(token, QStringLiteral("wrongold%1").arg(wrong), QStringLiteral("xinmima2028")) == -4)
    ASSERT_LE(++wrong, recoveryroutes::kMaxWrongOldPasswords);
  open();
  button(Section::ChangePassword)->click();
  settle();
  ui::AlertController *alert = ui::AlertController::visibleAlertControllers().value(0);
  ASSERT_NE(alert, nullptr);
  const QList<QLineEdit *> fields = alert->textFields();
  ASSERT_EQ(fields.size(), 3);
  // The right old password is used on purpose, so the refusal can only come from the used-up
  // count.
  fields[0]->setText(QString::fromLatin1(imseed::kZhang.password));
  fields[1]->setText(QStringLiteral("xinmima2028"));
  fields[2]->setText(QStringLiteral("xinmima2028"));
  ASSERT_TRUE(alert->tapButton("修改"));
  ASSERT_TRUE(waitFor([&] { return !ShownAlerts::messages().isEmpty(); }));
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"登录尝试过于频繁，请稍后再试"});
  EXPECT_EQ(logOffs, 0);
  EXPECT_TRUE(tokenLive());

  // Moving the test clock past the window avoids a real wait. The token still works for the next
  // call because the refused attempts did not end the session.
  clock->advance(recoveryroutes::kWrongOldPasswordSeconds);
  ASSERT_EQ(changeOnTheWire(token, QString::fromLatin1(imseed::kZhang.password), QStringLiteral("xinmima2028")), 1);
  // The suite's host is shared: the seed password comes back for the next case.
  const QString fresh = imseed::apiToken(standin->httpPort(), {imseed::kZhang.phone, "xinmima2028", imseed::kZhang.cruID});
  ASSERT_FALSE(fresh.isEmpty());
  EXPECT_EQ(changeOnTheWire(fresh, QStringLiteral("xinmima2028"), QString::fromLatin1(imseed::kZhang.password)), 1);
}

// 张伟 switches off "允许别人查看我的信用" on his settings page; 李娜, on her
// own session, is then refused his credit (-18), on the wire and on his
// detail page; switched on again, she sees it.
TEST_F(SettingsEndToEndTest, TheCreditSwitchDecidesWhetherOthersSeeTheCredit) {
  ImClient &li = signedIn(imseed::kLi);
  // 李娜's token is kept apart from Preferences, so her check on the wire works whichever member the
  // app is acting as.
  const QString liToken = imseed::apiToken(standin->httpPort(), imseed::kLi);
  ASSERT_FALSE(liToken.isEmpty());
  httplib::Client http("127.0.0.1", standin->httpPort());
  // Asks as 李娜 for 张伟, whose cuid is his cruID with a C in front. The answer is 1 when she may see
  // the credit and -18 when he has switched it off.
  const auto liChecksZhang = [&] {
    const auto res = http.Post(Standin::apiPrefix() + "API/CheckIsUserVelquor", {{"token", liToken.toStdString()}},
                               httplib::Params{{"cuid", "C100231"}});
    // An ASSERT returns without a value, which a lambda returning int does not allow, so this is
    // an EXPECT and a missing answer becomes 0.
    EXPECT_TRUE(res);
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("Result").toInt() : 0;
  };
  // Reads the switch from the host's record, not from the app. Going through QVariant gives "0" or
  // "1" whether the field is held as text or as a number.
  const auto zhangStored = [&] {
    return MeRoutes::recordOf(standin->store(), "100231").value("isShowCredit").toVariant().toString();
  };
  // 李娜's detail page of 张伟, in the same app signed in as her.
  const auto liOpensZhangsCredit = [&] {
    actAs(imseed::kLi, li, true);
    LoginManager::sharedManager()->setIsOver(true);
    auto *detail = PersonShowDetailViewController::initWithUserCRUID("100231");
    meNav->pushViewController(detail, false);
    // The rows depend on data that arrives after the push, so the selection waits until the list
    // has filled.
    EXPECT_TRUE(waitFor([&] { return detail->detailMutArr().size() > 1; }));
    detail->didSelectRowAtIndexPath(detail->personalTable(), {2, 6});
    // Ends on either outcome, a page pushed on top or an alert, so the same helper serves the
    // refused and the allowed visit.
    EXPECT_TRUE(waitFor([&] {
      return meNav->topViewController() != detail || !ShownAlerts::messages().isEmpty();
    }));
    settle();
    return detail;
  };
  // Takes the app back to 张伟 each time, since 李娜's visit leaves it acting as her with her pages on
  // the stack. Popping to the root first puts the new settings page on a clean stack.
  const auto zhangTapsTheSwitch = [&](const QString &expected) {
    actAs(imseed::kZhang, *client, true);
    Preferences::standard().setObject(QStringLiteral("userInfo"),
                                      QVariantMap{{"cruID", "100231"}, {"sName", QStringLiteral("张伟")}});
    meNav->popToRootViewController(false);
    open();
    tap(Section::ShowCredit);
    // Waits for the host's record because the row changes before the answer; settle() then lets
    // the reply reach the page, so a switch put back would show in the checks below.
    ASSERT_TRUE(waitFor([&] { return zhangStored() == expected; }));
    settle();
    EXPECT_FALSE(shownHints().contains(MyDetailSettingViewController::kFailedHint));
    EXPECT_EQ(checked(Section::ShowCredit), expected == "1");
  };

  // Fixes the starting point: the codes then run 1, -18 after the first tap and 1 again after the
  // second.
  ASSERT_EQ(liChecksZhang(), 1);
  zhangTapsTheSwitch("0");
  EXPECT_EQ(liChecksZhang(), -18);
  PersonShowDetailViewController *detail = liOpensZhangsCredit();
  EXPECT_EQ(ShownAlerts::messages(), QStringList{PersonShowDetailViewController::kCreditRefusedText});
  EXPECT_EQ(meNav->topViewController(), detail) << "the credit page stays closed";
  // The refusal has to go before the second visit, or its message would end that visit's wait at
  // once and fail the check for no alerts.
  ShownAlerts::dismissAll();

  zhangTapsTheSwitch("1");
  EXPECT_EQ(liChecksZhang(), 1);
  liOpensZhangsCredit();
  EXPECT_TRUE(ShownAlerts::messages().isEmpty());
  auto *credit = qobject_cast<MyVelquorViewController *>(meNav->topViewController());
  ASSERT_NE(credit, nullptr);
  // The id shows that the page opened is for 张伟's credit, not for that of 李娜, who is signed in.
  EXPECT_EQ(credit->CUID(), "C100231");
}
