// The settings screen's switches: what each check row shows for what is
// stored, what a tap stores and sends (all six switches with the member's
// card number and login phone), the push options that follow, the switch
// put back when the host did not store it, and the two rows that open pages.
#include <gtest/gtest.h>

#include "Screenshots.h"
#include "LoginManager.h"
#include "SettingsFixture.h"
#include "SubmitAdvanceViewController.h"
#include "Value.h"

using Section = MyDetailSettingViewController::Section;

// Compares three things after a tap: the check on the row, the value in Preferences and the form
// the scripted host received. Cases store their values before open() and wait for the request
// before reading it, because it is sent asynchronously. The push options are read from the shared
// ImClient.
class SettingsSwitchesTest : public SettingsSuite {};

TEST_F(SettingsSwitchesTest, TheTitlesAndTheChecksFollowTheStoredValues) {
  struct Case {
    const char *key;
    QVariant stored;
    bool check;
  };
  // Entry s belongs to section s, as the loop below uses one index for the cases, the titles and
  // the rows. A missing value reads as on, while an empty string reads as off.
  const Case cases[] = {
      {"sousuo_code", QVariant(), true},          // missing: the record lacked it
      {"sousuo", QStringLiteral("1"), true},
      {"chakan", QStringLiteral("0"), false},
      {"shibie", 1, true},                        // a number
      {"tongzhi", QStringLiteral(""), false},     // a null field stored as ""
  };
  for (const Case &c : cases) Preferences::standard().setObject(QString::fromLatin1(c.key), c.stored);
  open();
  EXPECT_EQ(page->title(), "设置");
  EXPECT_EQ(page->tableView()->numberOfSections(), 10);
  const QStringList titles = {"可通过证件号搜索到我", "可通过手机号搜索到我", "允许别人查看我的信用",
                              "开启我的人脸识别功能", "开启最新消息提醒模式"};
  for (int s = 0; s < 5; ++s) {
    SCOPED_TRACE(cases[s].key);
    EXPECT_EQ(MyDetailSettingViewController::switchKey(s), cases[s].key);
    EXPECT_EQ(row(s)->textLabel()->text(), titles[s]);
    EXPECT_EQ(checked(s), cases[s].check);
  }
  const QStringList buttons = {"修改密码", "", "联系我们", "意见反馈", "退出登录"};
  // Sections 5 to 9 map to buttons[s - 5], so section 7 expects the third text. The empty entry
  // holds the place of the cache row, whose text depends on how far its count has come.
  for (int s = 5; s < 10; ++s) {
    if (s == Section::ClearCache) continue;
    ASSERT_NE(button(s), nullptr) << s;
    EXPECT_EQ(button(s)->text(), buttons[s - 5]);
  }
  EXPECT_TRUE(button(Section::LogOff)->styleSheet().contains("red"));
  EXPECT_EQ(api.requestCount(), 0) << "opening sends nothing";
  page->tableView()->scrollToRowAtIndexPath({0, 0}, ui::TableView::ScrollPosition::Top);
  ASSERT_TRUE(waitFor([&] { return button(Section::ClearCache)->text().startsWith("清除缓存("); }));
  // Polling the cache button scrolled the table down to it, so the table goes back to the top for
  // the picture.
  page->tableView()->scrollToRowAtIndexPath({0, 0}, ui::TableView::ScrollPosition::Top);
  settle();
  Screenshots::keep(window->grab().toImage(), "settings-window.png");
}

TEST_F(SettingsSwitchesTest, ATapFollowsWhatTheRowShowsAndSendsAllSixSwitches) {
  Preferences::standard().setObject("sousuo", "1");
  Preferences::standard().setObject("sousuo_code", "0");
  Preferences::standard().setObject("shibie", "1");
  Preferences::standard().setObject("tongzhi", "1");
  Preferences::standard().setObject("YS", "1");
  open();
  ASSERT_TRUE(checked(Section::ShowCredit));  // "chakan" missing
  // The row decides, not the store: a value changed behind the row's back is overwritten.
  Preferences::standard().setObject("chakan", "0");
  // The row shows on while the store says "0". A toggle of the stored value would give "1"; a
  // toggle of what the row shows gives "0", which is expected here.
  tap(Section::ShowCredit);
  EXPECT_FALSE(checked(Section::ShowCredit));
  EXPECT_EQ(Preferences::standard().objectForKey("chakan").toString(), "0");
  ASSERT_TRUE(api.waitForRequests(1));
  const TestHost::Request sent = api.requests()[0];
  EXPECT_EQ(sent.path, "/API/UpdateUserSecurity");
  const QList<QPair<QString, QString>> want = {
      {"c_r_u_code", "110101199001011234"}, {"c_r_u_name", "13800138001"}, {"isPhoneSearch", "1"},
      {"isCodeSearch", "0"},                {"isShowCredit", "0"},         {"isFaceSearch", "1"},
      {"isNewMsgAlert", "1"},               {"isPeopleNearby", "1"}};
  // Comparing the number of fields catches an extra one, which the loop over the wanted names
  // would not notice.
  EXPECT_EQ(sent.formFields.size(), want.size());
  for (const auto &[name, value] : want) EXPECT_EQ(sent.form(name), value) << name.toStdString();

  tap(Section::CodeSearch);
  EXPECT_TRUE(checked(Section::CodeSearch));
  EXPECT_EQ(Preferences::standard().objectForKey("sousuo_code").toString(), "1");
  ASSERT_TRUE(api.waitForRequests(2));
  EXPECT_EQ(api.requests()[1].form("isCodeSearch"), "1");
}

TEST_F(SettingsSwitchesTest, WithoutALoginPhoneOrSwitchesTheyTravelAsNull) {
  Preferences::standard().setObject("tempPhone", QVariant());
  open();
  // The missing phone switch reads as on, so the tap turns it off and sends "0". Switches nobody
  // touched stay missing and travel as "(null)", even where their row shows a check.
  tap(Section::PhoneSearch);
  ASSERT_TRUE(api.waitForRequests(1));
  const TestHost::Request sent = api.requests()[0];
  EXPECT_EQ(sent.form("c_r_u_name"), "(null)");
  EXPECT_EQ(sent.form("isPhoneSearch"), "0");
  EXPECT_EQ(sent.form("isPeopleNearby"), "(null)");
  EXPECT_EQ(sent.form("isShowCredit"), "(null)");
}

// A stored "0" goes with quietMode 0 and a stored "1" with quietMode 2. The two taps go through
// both, starting from on, and the nickname is the sName of the stored record.
TEST_F(SettingsSwitchesTest, TheMessageAlertSwitchSetsTheQuietMode) {
  Preferences::standard().setObject("tongzhi", "1");
  open();
  ImChatService &chat = ImClient::shared().chatService();
  tap(Section::NewMessageAlert);
  ASSERT_TRUE(api.waitForRequests(1));
  EXPECT_EQ(api.requests()[0].form("isNewMsgAlert"), "0");
  EXPECT_EQ(chat.pushOptions().quietMode, 0);
  EXPECT_EQ(chat.pushOptions().alertStyle, 0);
  EXPECT_EQ(chat.pushOptions().pushNickname, "张伟");
  tap(Section::NewMessageAlert);
  ASSERT_TRUE(api.waitForRequests(2));
  EXPECT_EQ(api.requests()[1].form("isNewMsgAlert"), "1");
  EXPECT_EQ(chat.pushOptions().quietMode, 2);
}

TEST_F(SettingsSwitchesTest, AMissingAlertSwitchReadsAsOnForTheRowAndThePushOptions) {
  Preferences::standard().removeObject("tongzhi");
  ImChatService &chat = ImClient::shared().chatService();
  ImPushOptions quiet = chat.pushOptions();
  quiet.quietMode = 0;
  // Starts from 0, so the 2 expected at the end has to come from reading the missing switch as on
  // and cannot be left over.
  chat.updatePushOptionsAsync(quiet);
  ASSERT_EQ(chat.pushOptions().quietMode, 0);
  // What a sign-in applies and what the row shows read the missing value alike.
  LoginManager::applyMessagingPushOptions();
  open();
  EXPECT_TRUE(checked(Section::NewMessageAlert));
  EXPECT_EQ(chat.pushOptions().quietMode, 2);
}

TEST_F(SettingsSwitchesTest, ASwitchTheHostDidNotStoreGoesBack) {
  // The replies cover a refusal with a message, a lost session, a refusal without a message, which
  // falls back to a fixed text, and a connection closed after the headers. The last one's body
  // says success but must not count as an answer.
  struct Case {
    const char *name;
    TestHost::Reply reply;
    QString hint;  // what the member reads
  };
  // A refusal says the host's own words; only a request that got no answer
  // reads as a network failure.
  const Case cases[] = {
      {"refused", {.body = R"({"Result":0,"Message":"设置失败","Data":null})"}, QStringLiteral("设置失败")},
      {"session", {.body = R"({"Result":-44,"Message":"登录已失效，请重新登录","Data":null})"},
       QStringLiteral("登录已失效，请重新登录")},
      {"bare refusal", {.body = R"({"Result":0})"}, QStringLiteral("设置失败")},
      {"dropped", {.body = R"({"Result":1})", .fault = TestHost::Reply::Fault::CloseAfterHeaders},
       MyDetailSettingViewController::kFailedHint},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    api.clearRequests();
    // Replaces the successful reply scripted by the base SetUp, so all three taps of this round
    // fail in the same way.
    api.on("/API/UpdateUserSecurity", c.reply);
    Preferences::standard().setObject("chakan", "1");
    Preferences::standard().setObject("tongzhi", "1");
    Preferences::standard().setObject("shibie", QVariant());
    open();
    tap(Section::ShowCredit);
    // Checked without waiting, so it sees the row before the failure arrives and puts it back.
    EXPECT_FALSE(checked(Section::ShowCredit)) << "the row changes at once";
    ASSERT_TRUE(waitFor([&] { return shownHints().contains(c.hint); })) << shownHints().join('|').toStdString();
    EXPECT_TRUE(checked(Section::ShowCredit));
    EXPECT_EQ(Preferences::standard().objectForKey("chakan").toString(), "1");
    // The next taps bring up a hint with the same words, so the clock moves on to let this one go;
    // otherwise it would satisfy the next wait at once.
    clock->advance(3);
    tap(Section::NewMessageAlert);
    // The push options follow the tap at once, going from 2 to 0, and return to 2 only when the
    // failure is known.
    EXPECT_EQ(ImClient::shared().chatService().pushOptions().quietMode, 0);
    ASSERT_TRUE(waitFor([&] { return shownHints().contains(c.hint); })) << shownHints().join('|').toStdString();
    EXPECT_EQ(Preferences::standard().objectForKey("tongzhi").toString(), "1");
    EXPECT_EQ(ImClient::shared().chatService().pushOptions().quietMode, 2) << "the push options go back too";
    clock->advance(3);
    tap(Section::FaceSearch);
    ASSERT_TRUE(waitFor([&] { return shownHints().contains(c.hint); })) << shownHints().join('|').toStdString();
    // The row cannot show this, as a missing value and "1" both read as on. Putting back "1" would
    // make later requests send it in place of "(null)".
    EXPECT_TRUE(Value::isMissing(Preferences::standard().objectForKey("shibie"))) << "a missing switch stays missing";
    EXPECT_TRUE(checked(Section::FaceSearch));
    clock->advance(3);
    // Takes this round's page off the stack, so the next reply is tried on a newly opened one.
    meNav->popToRootViewController(false);
    settle();
  }
}

TEST_F(SettingsSwitchesTest, ATapBesideAButtonSendsTheSwitchesAgainAndChangesNone) {
  Preferences::standard().setObject("chakan", "0");
  open();
  // Selects the row itself and does not press its button. No switch belongs to this section, so
  // the form repeats the stored values and no page opens.
  tap(Section::ContactUs);
  ASSERT_TRUE(api.waitForRequests(1));
  EXPECT_EQ(api.requests()[0].form("isShowCredit"), "0");
  EXPECT_EQ(Preferences::standard().objectForKey("chakan").toString(), "0");
  EXPECT_EQ(meNav->topViewController(), page.data());
}

TEST_F(SettingsSwitchesTest, TheFeedbackButtonOpensTheForm) {
  open();
  // Clicks the button, because selecting the row would go the way of the case above and open
  // nothing.
  button(Section::Feedback)->click();
  settle();
  auto *form = qobject_cast<SubmitAdvanceViewController *>(meNav->topViewController());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->title(), "意见反馈");
}
