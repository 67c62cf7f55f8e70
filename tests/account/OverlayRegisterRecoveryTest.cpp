// The overlay registration and recovery views: registration checked against
// the decoded captcha before the request, its reply texts and the profile
// form it opens; recovery through its three pages, bound to the proven phone,
// leaving the saved login with an empty password.
#include <gtest/gtest.h>

#include <QLabel>

#include "AddMessageView.h"
#include "FindPassword.h"
#include "ProfileRecoveryFixture.h"
#include "RegistView.h"
#include "SessionStore.h"

namespace {
// Passes the phone checks of both views. In the recovery test it is also the number that is proven
// by SMS, against which the later edit is compared.
const char *kOverlayRegisterRecoveryPhone = "13912345674";
}

// Registration tests open the view through openRegistration and refill it with fill, while
// recovery tests build FindPassword directly. Both views sit on the root view and report their end
// through "showLoginButton", the only notification recorded in posted.
class OverlayRegisterRecoveryTest : public ProfileRecoveryFixture {
 protected:
  void SetUp() override {
    ProfileRecoveryFixture::SetUp();
    NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("showLoginButton"),
                                                    [this](const Notification &n) { posted << n.name; });
    // The expected captcha text comes from the base64-coded cuser header. The body is just the
    // start of a GIF, since no test reads the picture.
    host.on("/Home/GetValidateCode", {.body = "GIF89a", .contentType = "image/gif", .headers = {{"cuser", b64("7Kx2")}}});
  }
  void TearDown() override {
    NotificationCenter::defaultCenter().removeObserver(&observer);
    ProfileRecoveryFixture::TearDown();
  }
  // Building the view sends the captcha request, so the reply must be scripted beforehand. The
  // wait expects exactly one such request in total, which allows one call per test, and the extra
  // event rounds let the reply reach the view.
  RegistView *openRegistration() {
    auto *v = new RegistView(root->view()->rect(), root->view());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return requestsTo("/Home/GetValidateCode") == 1 && networkIdle(); }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return v;
  }
  void fill(RegistView *v, const char *pwd, const char *repeat, const char *captcha, bool tick = true) {
    // A click toggles the box, so it is clicked only when its state differs from the wanted one.
    // Clicking every time would untick it on each second call.
    if (tick != v->selectButton()->isChecked()) click(v->selectButton());
    type(v->phoneNumber(), QString::fromLatin1(kOverlayRegisterRecoveryPhone));
    type(v->password(), QString::fromLatin1(pwd));
    type(v->repassword(), QString::fromLatin1(repeat));
    type(v->YZM(), QString::fromLatin1(captcha));
  }
  // The rules page loads from the same host; count only one path.
  int requestsTo(const char *path) const {
    int n = 0;
    // The comparison adds 1 for a matching path and 0 otherwise.
    for (const auto &r : host.requests()) n += r.path == QLatin1String(path);
    return n;
  }
  QObject observer;
  QStringList posted;
};

TEST_F(OverlayRegisterRecoveryTest, RegistrationChecksRunInOrderBeforeAnythingIsSent) {
  RegistView *v = openRegistration();
  // The view keeps the decoded text, not the coded header, because it compares the user's entry
  // with it before sending.
  EXPECT_EQ(v->yzmCode(), QStringLiteral("7Kx2"));
  struct Case {
    const char *label, *pwd, *repeat, *captcha;
    bool tick;
    const char *alert;
  };
  // The passwords sit just outside the range of 6 to 18, with 5 and 19 characters. "abc 123" has
  // 7, so only its space can be the reason. "7kx2" differs from "7Kx2" in one letter's case, so
  // the comparison is case-sensitive.
  const Case cases[] = {
      {"rules not ticked", "abc123", "abc123", "7Kx2", false, "请阅读并接受会员规则"},
      {"short password", "abc12", "abc12", "7Kx2", true, "密码位数必须大于等于6位小于等于18"},
      {"long password", "abcdefghij123456789", "abcdefghij123456789", "7Kx2", true, "密码位数必须大于等于6位小于等于18"},
      {"space", "abc 123", "abc 123", "7Kx2", true, "密码不能包含空格"},
      {"repeat differs", "abc123", "abc124", "7Kx2", true, "两次输入密码不一致"},
      {"captcha differs", "abc123", "abc123", "7kx2", true, "验证码错误，请重新获取"},
  };
  for (const Case &c : cases) {
    // Every field is typed anew, so a value refused in one row cannot cause the alert of the next.
    fill(v, c.pwd, c.repeat, c.captcha, c.tick);
    click(v->registButton());
    EXPECT_EQ(ShownAlerts::messages(), QStringList{c.alert}) << c.label;
    ShownAlerts::tapFirstButtons();
  }
  // The last row filled in the wrong captcha 7kx2, yet the alert names the phone, so the phone is
  // checked before the captcha.
  type(v->phoneNumber(), "2391234567");
  click(v->registButton());
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"请填写正确手机号"});
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(requestsTo("/Account/RegisterMobile"), 0);
}

TEST_F(OverlayRegisterRecoveryTest, WithoutACaptchaNothingIsSent) {
  // Has to be set before the view opens, as the captcha is requested while it is being built.
  host.on("/Home/GetValidateCode", {.status = 500, .body = ""});
  RegistView *v = openRegistration();
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"获取失败"});
  ShownAlerts::tapFirstButtons();
  // With no captcha received, an empty entry must not count as a match for an empty expected code.
  fill(v, "abc123", "abc123", "");
  click(v->registButton());
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"验证码错误，请重新获取"});
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(requestsTo("/Account/RegisterMobile"), 0);
}

TEST_F(OverlayRegisterRecoveryTest, RegistrationRepliesAndTheProfileFormItOpens) {
  struct Case {
    const char *reply, *alert;
    bool opensProfile;
  };
  // The success row has to stay last: it opens the profile form and leaves the register button
  // disabled, so no further row could be sent.
  const Case cases[] = {{"-5", "该帐号已经注册请进行登录操作", false}, {"-7", "参数异常", false},
                        {"-4", "验证码错误", false},                   {"-1", "注册失败", false},
                        {"9", "未知错误", false},                      {"1", "操作成功，进入激活", true}};
  RegistView *v = openRegistration();
  for (const Case &c : cases) {
    host.on("/Account/RegisterMobile", {.body = c.reply});
    fill(v, "abc123", "abc123", "7Kx2");
    const int before = requestsTo("/Account/RegisterMobile");
    click(v->registButton());
    // Disabled while the request is under way, which keeps a second tap from registering twice.
    EXPECT_FALSE(v->registButton()->isEnabled()) << c.reply;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo("/Account/RegisterMobile") == before + 1 && networkIdle(); }));
    // An idle network does not mean the view has shown its alert yet, so that is waited for
    // separately.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !ShownAlerts::messages().isEmpty(); })) << c.reply;
    TestHost::Request req;
    // Keeps the last match, which is this row's request. The last request overall might belong to
    // the rules page.
    for (const auto &r : host.requests())
      if (r.path == QLatin1String("/Account/RegisterMobile")) req = r;
    EXPECT_EQ(req.header("cuser"), QString::fromStdString(b64("7Kx2")));
    EXPECT_EQ(req.form("UserName"), QString::fromLatin1(kOverlayRegisterRecoveryPhone));
    EXPECT_EQ(ShownAlerts::messages(), QStringList{c.alert}) << c.reply;
    EXPECT_EQ(v->findChild<AddMessageView *>() != nullptr, c.opensProfile) << c.reply;
    // Each refusal gives the button back for another try, while success keeps it disabled under
    // the profile form.
    EXPECT_EQ(v->registButton()->isEnabled(), !c.opensProfile) << c.reply;
    ShownAlerts::tapFirstButtons();
  }
  // The profile form's "exittologin" closes the registration too.
  QPointer<RegistView> alive(v);
  v->findChild<AddMessageView *>()->EXIT();
  // One comes from the profile form and one from the registration view, which closes in answer to
  // the form's "exittologin". That notification itself is not recorded here.
  EXPECT_EQ(posted, (QStringList{"showLoginButton", "showLoginButton"}));
  flushDeletes();
  EXPECT_TRUE(alive.isNull());
}

TEST_F(OverlayRegisterRecoveryTest, AFailedRegistrationRequestIsNeverASuccess) {
  // A refused request carries no reply, whatever its body says.
  host.on("/Account/RegisterMobile", {.status = 500, .body = "1"});
  RegistView *v = openRegistration();
  fill(v, "abc123", "abc123", "7Kx2");
  click(v->registButton());
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !ShownAlerts::messages().isEmpty(); }));
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"未知错误"});
  EXPECT_EQ(v->findChild<AddMessageView *>(), nullptr);
  EXPECT_TRUE(v->registButton()->isEnabled());
}

TEST_F(OverlayRegisterRecoveryTest, ACaptchaFieldDestroyedWhileEditedEndsTheEditing) {
  RegistView *v = openRegistration();
  // The resting position, to which the view must return once editing is over.
  const int rest = v->y();
  v->YZM()->setFocus();
  // Half a second on the test clock lets the slide end before the position is read.
  clock->advance(0.5);
  // If the view had not moved up here, the checks after the deletion would pass without proving
  // anything.
  ASSERT_LT(v->y(), rest);
  // The field goes while it still has the focus, so the view cannot count on the user moving to
  // another field to end the editing.
  delete v->YZM();
  clock->advance(0.5);
  EXPECT_EQ(v->y(), rest);
  // Editing the password does not lift the view, and nothing left over from the deleted field may
  // lift it either.
  v->password()->setFocus();
  clock->advance(0.5);
  EXPECT_EQ(v->y(), rest);
}

// The waits use running totals: 1 SMS, 2 verification, 3 lookup of the member, 4 identity refused,
// 5 identity accepted, 6 password change. An added or dropped request shifts all that follow.
TEST_F(OverlayRegisterRecoveryTest, RecoveryChangesThePasswordOfTheProvenPhone) {
  host.on("/Public/GetValidateCode", {.body = "1", .headers = {{"cuserm", b64("135790")}}});
  // The token in vcCode comes with the accepted code and has to go out again with the password
  // change, as checked at the end.
  host.on("/Public/Verification", {.body = "1", .headers = {{"vcCode", "tok-abc"}}});
  host.on("/API/FindPwdGetUser", {.body = R"({"Result":1,"Data":{"Name":"张*","Code":"1101**********002X"}})"});
  host.on("/Account/ChangePasswordAPP", {.body = R"({"Result":1})"});
  QPointer<FindPassword> v = new FindPassword(QRect(0, 0, int(ui::Screen::width()), int(ui::Screen::height())), root->view());
  type(v->phoneNumber(), QString::fromLatin1(kOverlayRegisterRecoveryPhone));
  click(v->getYZM());
  ASSERT_TRUE(waitForRequests(1));
  // The test clock has not moved since the tap, so the label still shows the full 60 seconds.
  EXPECT_EQ(v->getYZM()->text(), QStringLiteral("60秒后点击"));
  EXPECT_TRUE(v->getYZM()->isEnabled());
  type(v->YZM(), "135790");
  click(v->YZPhone());
  // One tap leads to two requests: once the verification succeeds, the view looks up the masked
  // name and number by itself.
  ASSERT_TRUE(waitForRequests(3));
  EXPECT_EQ(v->page(), 1);
  EXPECT_EQ(v->nameLabel()->text(), QStringLiteral("张*"));
  EXPECT_EQ(v->codeLabel()->text(), QStringLiteral("1101**********002X"));
  EXPECT_FALSE(ui::StatusHud::isVisible());

  // The lookup and the identity check share this path, so its reply is replaced between the steps.
  // The final success carries no Data, which the check does not need.
  host.on("/API/FindPwdGetUser", {.body = R"({"Result":0})"});
  type(v->code(), "11010519491231002X");
  click(v->YZCode());
  ASSERT_TRUE(waitForRequests(4));
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"请重试"});
  ShownAlerts::tapFirstButtons();
  host.on("/API/FindPwdGetUser", {.body = R"({"Result":1})"});
  click(v->YZCode());
  ASSERT_TRUE(waitForRequests(5));
  EXPECT_EQ(v->page(), 2);

  type(v->password(), "newpw1");
  type(v->rePassword(), "newpw2");
  click(v->submitButton());
  // Refused on the client: the next request, the sixth, is the one sent after the passwords agree.
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"两次密码输入不一致"});
  ShownAlerts::tapFirstButtons();
  type(v->rePassword(), "newpw1");
  // The field can still be edited after the proof. The change must go to the number that was
  // verified, or one person's code could reset another's password.
  type(v->phoneNumber(), "13800000000");  // changed after the proof
  click(v->submitButton());
  ASSERT_TRUE(waitForRequests(6));
  const auto change = host.requests().last();
  EXPECT_EQ(change.header("phone"), QString::fromLatin1(kOverlayRegisterRecoveryPhone));
  EXPECT_EQ(change.header("vcCode"), QStringLiteral("tok-abc"));
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"修改成功,去登录吧"});
  const QVariantMap saved = SessionStore::savedCredentials();
  // The login is saved under the proven phone, not the edited field, and with an empty password,
  // so the user has to type the new one.
  EXPECT_EQ(saved.value("username").toString(), QString::fromLatin1(kOverlayRegisterRecoveryPhone));
  EXPECT_EQ(saved.value("password").toString(), QString());
  EXPECT_FALSE(Preferences::standard().objectForKey("lastCount").toMap().value("password").toString().size() > 0);
  EXPECT_EQ(posted, QStringList{"showLoginButton"});
  flushDeletes();
  EXPECT_TRUE(v.isNull());
}

TEST_F(OverlayRegisterRecoveryTest, RecoveryFailuresAndBack) {
  struct Case {
    const char *label;
    TestHost::Reply code;
    const char *alert;
  };
  // The first reply has a cuserm header, but its body refuses the phone. The second has an
  // accepting body and no header, so there is no code to compare with and it counts as a failure
  // too.
  const Case cases[] = {
      {"unregistered", {.body = "-5", .headers = {{"cuserm", b64("1")}}}, "该帐户未注册"},
      {"no header", {.body = "1"}, "获取失败，请重试"},
  };
  auto *v = new FindPassword(root->view()->rect(), root->view());
  type(v->phoneNumber(), "1391234567");
  click(v->getYZM());
  // Ten digits are refused before any request, and no count is started.
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"请输入正确的手机号"});
  ShownAlerts::tapFirstButtons();
  for (const Case &c : cases) {
    host.on("/Public/GetValidateCode", c.code);
    // Lets any count from an earlier tap run out, so the button takes the next one.
    clock->advance(60.0);
    type(v->phoneNumber(), QString::fromLatin1(kOverlayRegisterRecoveryPhone));
    const int before = host.requestCount();
    click(v->getYZM());
    ASSERT_TRUE(waitForRequests(before + 1));
    EXPECT_EQ(ShownAlerts::messages(), QStringList{c.alert}) << c.label;
    // After a failure the label returns on the next tick, one second later, instead of after the
    // whole count.
    clock->advance(1.0);
    EXPECT_EQ(v->getYZM()->text(), QStringLiteral("获取验证码")) << c.label;
    ShownAlerts::tapFirstButtons();
  }
  // Neither reply above delivered a code that 999999 could match, so the entry is refused.
  type(v->YZM(), "999999");
  click(v->YZPhone());
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"验证码错误"});
  ShownAlerts::tapFirstButtons();
  // Taken before the tap, because the view deletes itself on leaving and v would then dangle.
  QPointer<FindPassword> alive(v);
  click(v->backButton());
  EXPECT_EQ(posted, QStringList{"showLoginButton"});
  flushDeletes();
  EXPECT_TRUE(alive.isNull());
}
