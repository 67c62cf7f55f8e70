// The overlay login view: the shared instance rebuilt on every call, the
// login checks and the coded request, the reply codes (with the overlay
// profile form where the login screen opens profile completion), and the
// register and recovery views with "showLoginButton" bringing the buttons back.
#include <gtest/gtest.h>

#include "AddMessageView.h"
#include "CertificationViewController.h"
#include "FindPassword.h"
#include "LoginView.h"
#include "ProfileRecoveryFixture.h"
#include "RegistView.h"
#include "SecureStore.h"
#include "SessionStore.h"

namespace {
// Eleven digits starting with 1, so it passes the view's phone check. RefusedInputSendsNothing
// breaks it in one way at a time: one digit dropped, or the leading 1 turned into 2.
const QString kOverlayLoginPhone = QStringLiteral("13600136009");
const QString kOverlayLoginPassword = QStringLiteral("secret+&=66");
}  // namespace

// Each test starts with a login view built from known saved credentials and laid over the root
// view. Tests then drive it through tapLogin or its buttons, with the scripted host answering and
// ShownAlerts reading what came up.
class OverlayLoginTest : public ProfileRecoveryFixture {
 protected:
  void SetUp() override {
    ProfileRecoveryFixture::SetUp();
    // Must come before defaultLoginView(), which fills both fields from the saved credentials
    // while it builds them.
    SessionStore::setSavedCredentials(kOverlayLoginPhone, kOverlayLoginPassword);
    view = LoginView::defaultLoginView();
    view->setParent(root->view());
    view->show();
  }
  void TearDown() override {
    // The view goes before the base fixture takes down what it stands on. If it is already gone,
    // the QPointer is null and the delete does nothing.
    delete view.data();
    ProfileRecoveryFixture::TearDown();
  }
  // Returns right after the tap without waiting for a reply, so a caller can still check the busy
  // state and must wait for the request itself.
  void tapLogin(const QString &phone, const QString &password) {
    type(view->telephoneNumber(), phone);
    type(view->password(), password);
    click(view->loginButton());
  }
  QPointer<LoginView> view;
};

// The view object stays the same while its fields are replaced. A pointer to the view may be kept
// across calls, a pointer to one of its fields may not.
TEST_F(OverlayLoginTest, SharedViewIsRebuiltAndRefilledOnEveryCall) {
  EXPECT_EQ(view->telephoneNumber()->text(), kOverlayLoginPhone);
  EXPECT_EQ(view->password()->text(), kOverlayLoginPassword);
  // A QPointer turns null when the old field is destroyed. A plain pointer would dangle and could
  // not show that.
  QPointer<QLineEdit> oldField = view->telephoneNumber();
  // Neither the typed "x" nor the credentials from SetUp may survive, so the texts checked below
  // can come only from the new save.
  view->telephoneNumber()->setText("x");
  SessionStore::setSavedCredentials(QStringLiteral("13700137000"), QStringLiteral("other1"));
  EXPECT_EQ(LoginView::defaultLoginView(), view.data());
  EXPECT_TRUE(oldField.isNull());
  EXPECT_EQ(view->telephoneNumber()->text(), QStringLiteral("13700137000"));
  EXPECT_EQ(view->password()->text(), QStringLiteral("other1"));
}

TEST_F(OverlayLoginTest, RefusedInputSendsNothing) {
  struct Case {
    QString phone, password, alert;
  };
  // Each row breaks one rule: ten digits instead of eleven, eleven digits with a wrong first one,
  // and a password of five characters where six are the least.
  const Case cases[] = {{"1360013600", kOverlayLoginPassword, "手机号码有误"},
                        {"23600136009", kOverlayLoginPassword, "手机号码有误"},
                        {kOverlayLoginPhone, "12345", "请输入六位或以上的密码"}};
  for (const Case &c : cases) {
    tapLogin(c.phone, c.password);
    // Comparing the whole list also proves that one alert shows, not two. The alerts are dismissed
    // before the next row, or its list would still hold the old one.
    EXPECT_EQ(ShownAlerts::messages(), QStringList{c.alert}) << c.phone.toStdString();
    ShownAlerts::tapFirstButtons();
  }
  EXPECT_EQ(host.requestCount(), 0);
}

TEST_F(OverlayLoginTest, PhoneCheckByPatternAlertsOnEmptyAndUnmatchedTexts) {
  struct Case {
    const char *text;
    bool accepted;
    const char *alert;
  };
  // The prefix decides as well as the length: 139, 147, 150 and 185 pass, while 154, 184, 146 and
  // 170 fail with the same eleven digits. The last rows show that ten digits, twelve digits, a
  // letter or a leading space are refused, so the text is not trimmed first.
  const Case cases[] = {{"", false, "手机号不能为空"},
                        {"13912345678", true, ""},
                        {"14712345678", true, ""},
                        {"15012345678", true, ""},
                        {"18512345678", true, ""},
                        {"15412345678", false, "请输入正确的手机号码"},
                        {"18412345678", false, "请输入正确的手机号码"},
                        {"14612345678", false, "请输入正确的手机号码"},
                        {"17012345678", false, "请输入正确的手机号码"},
                        {"1391234567", false, "请输入正确的手机号码"},
                        {"139123456789", false, "请输入正确的手机号码"},
                        {"1391234567x", false, "请输入正确的手机号码"},
                        {" 13912345678", false, "请输入正确的手机号码"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // checkTel both returns the verdict and raises the alert itself, so a caller needs no message
    // of its own.
    EXPECT_EQ(view->checkTel(QString::fromUtf8(c.text)), c.accepted);
    const QList<ui::AlertView *> alerts = ui::AlertView::visibleAlerts();
    if (c.accepted) {
      EXPECT_TRUE(alerts.isEmpty());
    } else {
      // An assertion rather than an expectation, because first() on an empty list is undefined.
      ASSERT_EQ(alerts.size(), 1);
      EXPECT_EQ(alerts.first()->title(), QStringLiteral("提示"));
      EXPECT_EQ(alerts.first()->message(), QString::fromUtf8(c.alert));
      EXPECT_EQ(alerts.first()->buttonTitleAtIndex(0), QStringLiteral("OK"));
    }
    ShownAlerts::tapFirstButtons();
  }
  EXPECT_EQ(host.requestCount(), 0);
}

TEST_F(OverlayLoginTest, AnAccountRegisteredMessageChangesNothing) {
  // Called through the listener interface, once with an error and once with a default ImError.
  // Neither may raise an alert, disable the view or send a request.
  ImChatListener *listener = view.data();
  listener->onAccountRegistered(QStringLiteral("100231"), QStringLiteral("pw"), ImError::make(ImError::ServerNotReachable));
  listener->onAccountRegistered(QStringLiteral("100231"), QStringLiteral("pw"), ImError());
  EXPECT_TRUE(ShownAlerts::messages().isEmpty());
  EXPECT_TRUE(view->isEnabled());
  EXPECT_TRUE(view->loginButton()->isVisible());
  EXPECT_FALSE(ui::StatusHud::isVisible());
  EXPECT_EQ(host.requestCount(), 0);
}

TEST_F(OverlayLoginTest, ReplyCodesShowTheirTextsAndOpenTheProfileForm) {
  struct Case {
    const char *body;
    const char *alert;
    // Expected jump() of the form: 0 opens it at its first page, 1 at the identity page, as
    // jumpToSecondStep() does.
    int profileJump;  // -1: no profile form
  };
  // "null" is valid JSON but holds no Result, and the view reports it as a lost connection rather
  // than as an unknown error.
  const Case cases[] = {{R"({"Result":-44})", "非法登录", -1},
                        {R"({"Result":-7})", "用户不存在或密码错误！请重试", -1},
                        {R"({"Result":-1})", "空参数", -1},
                        {R"({"Result":5})", "未知错误", -1},
                        {"null", "与服务器断开连接", -1},
                        {R"({"Result":-9})", "用户未激活！请激活", 0},
                        {R"({"Result":-16})", "用户身份信息未验证！请验证", 1}};
  for (const Case &c : cases) {
    host.on("/Account/App_Login1", {.body = c.body});
    // Requests pile up over the loop, so each row waits for one more than it found: the third row
    // starts at 2 and waits for 3.
    const int before = host.requestCount();
    tapLogin(kOverlayLoginPhone, kOverlayLoginPassword);
    // The busy state exists only until the reply is handled, so it has to be checked before the
    // wait below.
    EXPECT_FALSE(view->isEnabled()) << c.body;
    EXPECT_EQ(ui::StatusHud::statusText(), QStringLiteral("正在登录中"));
    ASSERT_TRUE(waitForRequests(before + 1)) << c.body;
    const auto req = host.requests().last();
    EXPECT_EQ(req.form("UserName"), kOverlayLoginPhone);
    EXPECT_NE(req.form("Password"), kOverlayLoginPassword);  // coded, never plain
    EXPECT_EQ(req.form("RememberMe"), QStringLiteral("false"));
    EXPECT_EQ(ShownAlerts::messages(), QStringList{c.alert}) << c.body;
    EXPECT_TRUE(view->isEnabled()) << c.body;
    EXPECT_FALSE(ui::StatusHud::isVisible()) << c.body;
    AddMessageView *form = view->findChild<AddMessageView *>();
    EXPECT_EQ(form != nullptr, c.profileJump >= 0) << c.body;
    if (form) {
      EXPECT_EQ(form->jump(), c.profileJump);
      EXPECT_EQ(form->numberStr(), kOverlayLoginPhone);
      // Removed by hand so the next row's findChild cannot find it. Otherwise the row for -16
      // could meet the form left by -9 and read jump 0.
      delete form;
    }
    ShownAlerts::tapFirstButtons();
  }
  // The session password went to the secure store, not the preferences file.
  EXPECT_EQ(SessionStore::sessionPassword(), kOverlayLoginPassword);
  EXPECT_FALSE(Preferences::standard().objectForKey("pw").toString().contains(kOverlayLoginPassword));
}

TEST_F(OverlayLoginTest, RegisterAndRecoveryCoverTheButtonsUntilShowLoginButton) {
  // The registration view asks for a captcha as it opens, so a reply has to be ready before the
  // tap.
  host.on("/Home/GetValidateCode", {.body = "x", .headers = {{"cuser", b64("1")}}});
  click(view->registButton());
  // isHidden() reads each button's own flag, whereas isVisible() would also be false because of a
  // hidden parent.
  EXPECT_TRUE(view->loginButton()->isHidden() && view->registButton()->isHidden() && view->findButton()->isHidden());
  RegistView *regist = view->findChild<RegistView *>();
  ASSERT_NE(regist, nullptr);
  EXPECT_EQ(regist->geometry(), view->rect());
  regist->back();
  EXPECT_FALSE(view->loginButton()->isHidden() || view->registButton()->isHidden() || view->findButton()->isHidden());

  click(view->findButton());
  // Opening recovery empties the password field as well, so the old password does not wait there
  // after a change.
  EXPECT_TRUE(view->password()->text().isEmpty());
  EXPECT_TRUE(view->loginButton()->isHidden());
  FindPassword *find = view->findChild<FindPassword *>();
  ASSERT_NE(find, nullptr);
  click(find->backButton());
  EXPECT_FALSE(view->loginButton()->isHidden());
}

TEST_F(OverlayLoginTest, CertificationPageSaysItIsInDevelopment) {
  auto *page = new CertificationViewController;
  root->presentViewController(page, false);
  EXPECT_EQ(page->title(), QStringLiteral("认证通"));
  // This page presents an alert controller, not an alert view, so the alert is fetched from the
  // presentation instead of through ShownAlerts.
  ui::AlertController *alert = topAlertController();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), QStringLiteral("“认证通”模块正在研发中..."));
}
