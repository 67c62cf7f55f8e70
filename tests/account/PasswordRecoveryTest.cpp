// Password recovery: each step with its requests and failure texts, the
// SMS-code count, and the new password set for the phone the code proved.
#include <gtest/gtest.h>

#include <QLabel>

#include "FindPassWordViewController.h"
#include "PageStripView.h"
#include "ProfileRecoveryFixture.h"
#include "Screen.h"

namespace {
const char *kPasswordRecoveryPhone = "13912345672";
}

// Drives a presented recovery screen through its own fields and buttons, with the test host
// answering its requests and the fixture's clock moving its counts and page changes. The helpers
// work through vc, so a test that replaces the screen has to assign vc again.
class PasswordRecoveryTest : public ProfileRecoveryFixture {
 protected:
  // The base set-up comes first, because root, clock and host are used straight after it. The
  // default code reply carries 135790, encoded by b64, in its "cuserm" header; the code typed
  // later is checked against that value.
  void SetUp() override {
    ProfileRecoveryFixture::SetUp();
    vc = new FindPassWordViewController;
    root->presentViewController(vc, false);
    clock->advance(1.0);
    host.on("/Public/GetValidateCode", {.body = "1", .headers = {{"cuserm", b64("135790")}}});
  }
  // Returns void because gtest's ASSERT macros leave a function with a bare return; the same holds
  // for verify().
  void requestCode(const QString &phone = QString::fromLatin1(kPasswordRecoveryPhone)) {
    type(vc->numberText(), phone);
    click(vc->getYZMButton());
    ASSERT_TRUE(waitForRequests(host.requestCount() + 1));
  }
  // Code, verification answered `verifyReply`, then whatever follows.
  void verify(const char *verifyReply, int expectedRequests) {
    // expectedRequests is the host's total, not an increase: the code request is 1, the
    // verification 2 and an identity look-up 3. So a "100" reply waits for 2 and a "1" reply for
    // 3, when the count started at zero.
    host.on("/Public/Verification", {.body = verifyReply, .headers = {{"vcCode", "tok-abc"}}});
    requestCode();
    type(vc->YZMText(), "135790");
    click(vc->verifyButton());
    ASSERT_TRUE(waitForRequests(expectedRequests));
    clock->advance(0.6);
  }
  // Searches backwards so that the newest request to the path wins, which matters for
  // "/API/FindPwdGetUser", used once with t=1 and again with t=2. The pointer leads to one static
  // copy that outlives the local list, but the next successful call overwrites it, so finish with
  // one result before asking for another. Null means that no request went to the path.
  const TestHost::Request *lastRequestTo(const QString &path) {
    static TestHost::Request found;
    const auto all = host.requests();
    for (int i = all.size() - 1; i >= 0; --i)
      if (all[i].path == path) return &(found = all[i]);
    return nullptr;
  }
  FindPassWordViewController *vc = nullptr;
};

TEST_F(PasswordRecoveryTest, AnInvalidPhoneStartsNothing) {
  // Empty, ten digits, eleven digits starting with 2, and twelve digits. The button must stay
  // enabled in each case, since a disabled one would mean that a count had begun.
  for (const char *phone : {"", "1391234567", "23912345672", "139123456720"}) {
    type(vc->numberText(), QString::fromLatin1(phone));
    click(vc->getYZMButton());
    EXPECT_EQ(ShownAlerts::messages(), QStringList{"请输入正确的手机号"}) << phone;
    EXPECT_TRUE(vc->getYZMButton()->isEnabled()) << phone;
    ShownAlerts::tapFirstButtons();
  }
  // Sending is asynchronous, so the event loop gets some turns before the count is read. Without
  // them, zero could just mean that a request had not arrived yet.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(host.requestCount(), 0);
}

TEST_F(PasswordRecoveryTest, CodeCountsDownAndFailuresEndTheCountWithinASecond) {
  struct Case {
    const char *label;
    TestHost::Reply reply;
    const char *alert;  // nullptr: the code is on its way
  };
  const Case cases[] = {
      {"sent", {.body = "1", .headers = {{"cuserm", b64("135790")}}}, nullptr},
      {"unregistered", {.body = "-5", .headers = {{"cuserm", b64("135790")}}}, "该帐户未注册"},
      {"refused", {.body = "0", .headers = {{"cuserm", b64("135790")}}}, "获取失败，请重试"},
      {"no header", {.body = "1"}, "获取失败，请重试"},
  };
  for (const Case &c : cases) {
    host.clearRequests();
    host.on("/Public/GetValidateCode", c.reply);
    clock->advance(60.0);  // the previous count is over
    requestCode();
    const TestHost::Request req = host.requests().at(0);
    EXPECT_EQ(req.form("mobile"), QString::fromLatin1(kPasswordRecoveryPhone));
    EXPECT_EQ(req.form("type"), QStringLiteral("3"));
    EXPECT_FALSE(req.hasHeader("token"));
    EXPECT_EQ(ShownAlerts::messages(), c.alert ? QStringList{QString::fromUtf8(c.alert)} : QStringList{}) << c.label;
    // The failing rows show 60 here as well: a failure does not reset the button at once but lets
    // the next tick, one second later, end the count.
    EXPECT_EQ(vc->getYZMButton()->text(), QStringLiteral("60秒后点击")) << c.label;
    clock->advance(1.0);
    if (c.alert) {
      EXPECT_TRUE(vc->getYZMButton()->isEnabled()) << c.label;
      EXPECT_EQ(vc->getYZMButton()->text(), QStringLiteral("获取验证码")) << c.label;
    } else {
      EXPECT_EQ(vc->getYZMButton()->text(), QStringLiteral("59秒后点击"));
      // One second has passed and 59 shows; 57 more bring it to 2. The second after that already
      // enables the button, so the wait lasts 59 seconds in all, not 60.
      advanceSeconds(57);
      EXPECT_EQ(vc->getYZMButton()->text(), QStringLiteral("2秒后点击"));
      EXPECT_FALSE(vc->getYZMButton()->isEnabled());
      clock->advance(1.0);
      EXPECT_TRUE(vc->getYZMButton()->isEnabled());
    }
    ShownAlerts::tapFirstButtons();
  }
}

TEST_F(PasswordRecoveryTest, CodeChecksSendNothing) {
  type(vc->YZMText(), "135790");
  click(vc->verifyButton());
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"验证码错误"});  // before any code
  ShownAlerts::tapFirstButtons();
  // From here on the screen has a code to compare with. Before this, even 135790 was refused as
  // wrong.
  requestCode();
  struct Case {
    const char *typed, *alert;
  };
  for (const Case c : {Case{"", "请输入短信验证码"}, Case{"135791", "验证码错误"}}) {
    type(vc->YZMText(), QString::fromLatin1(c.typed));
    click(vc->verifyButton());
    EXPECT_EQ(ShownAlerts::messages(), QStringList{QString::fromUtf8(c.alert)}) << c.typed;
    ShownAlerts::tapFirstButtons();
  }
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  // The one request is the code's own; the three refused taps on the verify button added none.
  EXPECT_EQ(host.requestCount(), 1);
}

TEST_F(PasswordRecoveryTest, VerificationOfHundredSkipsTheIdentityPage) {
  verify("100", 2);
  EXPECT_EQ(vc->step(), 2);
  // The pages lie side by side, one screen width each, so step 2 starts at twice the width.
  EXPECT_DOUBLE_EQ(vc->scrollView()->contentOffsetX(), 2 * ui::Screen::width());
  EXPECT_FALSE(ui::StatusHud::isVisible());
  EXPECT_EQ(vc->vcCode(), QStringLiteral("tok-abc"));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(lastRequestTo("/API/FindPwdGetUser"), nullptr);
  const TestHost::Request *v = lastRequestTo("/Public/Verification");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->form("code"), QStringLiteral("135790"));
  EXPECT_EQ(v->form("type"), QStringLiteral("3"));
  // The "cuserm" value goes back just as the code reply delivered it, still encoded, while the
  // typed digits travel in the "code" field.
  EXPECT_EQ(v->header("cuserm"), QString::fromStdString(b64("135790")));
}

TEST_F(PasswordRecoveryTest, OtherVerificationRepliesFail) {
  for (const char *reply : {"0", "2", "-1", "<html>"}) {
    host.clearRequests();
    // Two requests and no third: none of these replies may lead on to the identity look-up. "2"
    // fails here although the look-up itself accepts a "Result" of 2.
    verify(reply, 2);
    EXPECT_EQ(ShownAlerts::messages(), QStringList{"验证失败,请重试"}) << reply;
    EXPECT_EQ(vc->step(), 0);
    EXPECT_FALSE(ui::StatusHud::isVisible());
    ShownAlerts::tapFirstButtons();
    // Runs out the count this round started, so that the next round can tap the code button again.
    clock->advance(60.0);
  }
}

TEST_F(PasswordRecoveryTest, RegisteredIdentityRepliesTable) {
  struct Case {
    const char *label;
    TestHost::Reply reply;
    long step;
    const char *alert;
  };
  const Case cases[] = {
      {"found", {.body = R"({"Result":1,"Data":{"Name":"李*","Code":"3101**********1234"}})"}, 1, nullptr},
      {"refused", {.body = R"({"Result":0})"}, 0, "请重新获取验证码重试"},
      {"not an object", {.body = "[]"}, 0, "操作失败"},
      {"no reply", {.status = 502, .body = "", .contentType = "text/plain"}, 0, "操作失败"},
  };
  for (const Case &c : cases) {
    host.clearRequests();
    host.on("/API/FindPwdGetUser", c.reply);
    // A verification reply of "1" asks for the identity page, which needs the look-up first, hence
    // the third request. The page opens only if that look-up finds someone; otherwise the step
    // stays 0.
    verify("1", 3);
    EXPECT_EQ(vc->step(), c.step) << c.label;
    EXPECT_EQ(ShownAlerts::messages(), c.alert ? QStringList{QString::fromUtf8(c.alert)} : QStringList{}) << c.label;
    EXPECT_FALSE(ui::StatusHud::isVisible()) << c.label;
    const TestHost::Request *lookup = lastRequestTo("/API/FindPwdGetUser");
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->form("p"), QString::fromLatin1(kPasswordRecoveryPhone));
    EXPECT_EQ(lookup->form("t"), QStringLiteral("1"));
    EXPECT_EQ(lookup->header("vcCode"), QStringLiteral("tok-abc"));
    if (c.step == 1) {
      EXPECT_EQ(vc->SnumberLabel()->text(), QStringLiteral("注册人姓名:李*"));
      EXPECT_EQ(vc->SCodeLabel()->text(), QStringLiteral("注册证件号:3101**********1234"));
    }
    // A refusal sends the member back to the start: the typed code is cleared, and the running
    // count ends on the next tick so that a new code can be requested without the full wait.
    if (QString::fromUtf8(c.label) == "refused") {
      EXPECT_TRUE(vc->YZMText()->text().isEmpty());
      clock->advance(1.0);
      EXPECT_TRUE(vc->getYZMButton()->isEnabled());
    }
    ShownAlerts::tapFirstButtons();
    // Each row needs a fresh screen, because the found row leaves this one on step 1 with its
    // labels filled. The old screen is dismissed and pending deletions run before vc is pointed at
    // the new one.
    vc->dismissViewController(false);
    flushDeletes();
    vc = new FindPassWordViewController;
    root->presentViewController(vc, false);
    clock->advance(60.0);
  }
}

TEST_F(PasswordRecoveryTest, IdentityCheckSendsTheTypedNumberAndFailsWithItsText) {
  host.on("/API/FindPwdGetUser", {.body = R"({"Result":1,"Data":{"Name":"李*","Code":"3101"}})"});
  verify("1", 3);
  ASSERT_EQ(vc->step(), 1);
  // Five characters are stopped on the screen, so the total stays at 3 and the next check is
  // request 4.
  type(vc->codeText(), "12345");
  click(vc->checkButton());
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"请输入正确的身份证号码"});
  ShownAlerts::tapFirstButtons();

  // The look-up and the number check share one path and differ in "t", so the reply has to be
  // swapped between the two steps.
  host.on("/API/FindPwdGetUser", {.body = R"({"Result":0})"});
  type(vc->codeText(), "11010519491231002x");
  click(vc->checkButton());
  ASSERT_TRUE(waitForRequests(4));
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"身份证号有误"});
  ShownAlerts::tapFirstButtons();
  const TestHost::Request *check = lastRequestTo("/API/FindPwdGetUser");
  EXPECT_EQ(check->form("t"), QStringLiteral("2"));
  EXPECT_EQ(check->form("c"), QStringLiteral("11010519491231002x"));  // as typed
  EXPECT_EQ(check->header("vcCode"), QStringLiteral("tok-abc"));

  host.on("/API/FindPwdGetUser", {.body = R"({"Result":1})"});
  // The field still holds the number typed above; only the host's answer has changed, and the same
  // tap now leads to step 2.
  click(vc->checkButton());
  ASSERT_TRUE(waitForRequests(5));
  clock->advance(0.6);
  EXPECT_EQ(vc->step(), 2);
}

TEST_F(PasswordRecoveryTest, NewPasswordChecks) {
  struct Case {
    const char *pwd, *repeat, *alert;
  };
  // Six characters are enough: "abc12" with five gets the length text, while "abc123" passes that
  // check and fails only because the repeat differs. An empty repeat counts as a mismatch.
  const Case cases[] = {{"", "", "密码位数须大于6"},
                        {"abc12", "abc12", "密码位数须大于6"},
                        {"abc123", "abc124", "两次密码输入不一致"},
                        {"abc1234", "", "两次密码输入不一致"}};
  for (const Case &c : cases) {
    type(vc->PWDText(), QString::fromLatin1(c.pwd));
    type(vc->RePWDText(), QString::fromLatin1(c.repeat));
    click(vc->confirmButton());
    EXPECT_EQ(ShownAlerts::messages(), QStringList{QString::fromUtf8(c.alert)}) << c.pwd;
    ShownAlerts::tapFirstButtons();
  }
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(host.requestCount(), 0);
}

TEST_F(PasswordRecoveryTest, ChangeGoesForTheProvenPhoneWhateverTheFieldHolds) {
  verify("100", 2);
  type(vc->numberText(), "13800138001");  // someone else's number, typed after the proof
  host.on("/Account/ChangePasswordAPP", {.body = R"({"Result":1})"});
  type(vc->PWDText(), "abc123");
  type(vc->RePWDText(), "abc123");
  click(vc->confirmButton());
  ASSERT_TRUE(waitForRequests(3));
  const TestHost::Request *change = lastRequestTo("/Account/ChangePasswordAPP");
  ASSERT_NE(change, nullptr);
  // The change carries the number the code was sent to, not what the field holds now. Reading the
  // field at this point would change the password of 13800138001, which nobody proved.
  EXPECT_EQ(change->header("phone"), QString::fromLatin1(kPasswordRecoveryPhone));
  EXPECT_EQ(change->header("vcCode"), QStringLiteral("tok-abc"));
  EXPECT_EQ(change->form("OldPassword"), QString(""));
  EXPECT_EQ(change->form("NewPassword"), QStringLiteral("abc123"));
  EXPECT_EQ(change->form("ConfirmPassword"), QStringLiteral("abc123"));
  EXPECT_EQ(ApiHttpClient::sharedClient()->valueForHTTPHeaderField("cuser"), QString(""));
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"修改成功,去登录吧"});
  // The alert is left unanswered: passing time alone closes the screen.
  clock->advance(1.0);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(PasswordRecoveryTest, FailedChangeShowsBothTextsAndStays) {
  struct Case {
    const char *label;
    TestHost::Reply reply;
    QStringList alerts;
  };
  // A failed request raises two alerts in turn, while a reply that arrives with a "Result" other
  // than 1 raises only the general one. A 2 is a failure here, unlike in the identity look-up.
  const Case cases[] = {
      {"request failed", {.status = 500, .body = "", .contentType = "text/plain"}, {"修改失败", "修改失败,请重试"}},
      {"refused", {.body = R"({"Result":0})"}, {"修改失败,请重试"}},
      {"two", {.body = R"({"Result":2})"}, {"修改失败,请重试"}},
  };
  verify("100", 2);
  // Starts at the two requests verify() made. The host is not cleared between rows, so they wait
  // for totals of 3, 4 and 5.
  int sent = 2;
  for (const Case &c : cases) {
    host.on("/Account/ChangePasswordAPP", c.reply);
    type(vc->PWDText(), "abc123");
    type(vc->RePWDText(), "abc123");
    click(vc->confirmButton());
    ASSERT_TRUE(waitForRequests(++sent));
    // One at a time, each after the member closed the one before.
    QStringList read;
    // The loop allows one round more than the alerts expected, so a surplus alert ends up in read
    // and fails the comparison below, yet a screen that kept raising alerts could not hold the
    // test for ever. With two expected, it stops after three rounds.
    while (!ShownAlerts::messages().isEmpty() && read.size() <= c.alerts.size()) {
      EXPECT_EQ(ShownAlerts::messages().size(), 1) << c.label;
      read << ShownAlerts::messages();
      EXPECT_EQ(root->presentedViewController(), vc) << c.label;
      ShownAlerts::tapFirstButtons();
    }
    EXPECT_EQ(read, c.alerts) << c.label;
    EXPECT_EQ(root->presentedViewController(), vc) << c.label;
  }
}
