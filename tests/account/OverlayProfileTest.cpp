// The overlay profile completion laid over a view: the three pages with their
// requests, the texts where it differs from the full screen, the count that
// runs on after an accepted code, and the notifications it leaves with.
#include <gtest/gtest.h>

#include <QLabel>

#include "AddMessageView.h"
#include "MediaInfo.h"
#include "PageStripView.h"
#include "ProfileRecoveryFixture.h"

namespace {
const char *kOverlayProfilePhone = "13912345673";
// The weighted sum of the first 17 digits is 167, and 167 mod 11 is 2, which stands for X. Any
// other last character makes the number invalid.
const char *kOverlayProfileIdValid = "11010519491231002X";  // check character 10
}  // namespace

// Tests move through the form with passCode, passIdentity and takePhoto, in that order, while
// posted records the notifications in the order they arrive. SetUp scripts success for the first
// three requests, and a test overrides a reply by setting the same path again.
class OverlayProfileTest : public ProfileRecoveryFixture {
 protected:
  void SetUp() override {
    ProfileRecoveryFixture::SetUp();
    // Registered before the view is created, so nothing it posts is missed. The callback captures
    // this, which is why TearDown has to remove the observer before the fixture goes.
    for (const char *name : {"showLoginButton", "exittologin"})
      NotificationCenter::defaultCenter().addObserver(&observer, QString::fromLatin1(name),
                                                      [this](const Notification &n) { posted << n.name; });
    view = AddMessageView::initWithFrame(root->view()->rect(), QString::fromLatin1(kOverlayProfilePhone), root->view());
    // The code arrives base64-coded in the cuserm header, not in the body. passCode types the same
    // 246810, and the two must stay equal.
    host.on("/Public/GetValidateCode", {.body = "1", .headers = {{"cuserm", b64("246810")}}});
    host.on("/Public/Verification", {.body = "1"});
    host.on("/API/PerfectPersonData", {.body = R"({"Result":1})"});
  }
  void TearDown() override {
    NotificationCenter::defaultCenter().removeObserver(&observer);
    ProfileRecoveryFixture::TearDown();
  }
  // Waits for absolute totals, 1 for the SMS and 2 for the verification, so it has to run before
  // anything else has sent a request. The last 0.6 seconds on the test clock let the slide to the
  // next page finish.
  void passCode() {
    click(view->getYZMButton());
    ASSERT_TRUE(waitForRequests(1));
    type(view->DXYZMText(), "246810");
    click(view->YZButton());
    ASSERT_TRUE(waitForRequests(2));
    clock->advance(0.6);
  }
  void passIdentity() {
    type(view->nameText(), QStringLiteral("张三"));
    type(view->codeText(), QString::fromLatin1(kOverlayProfileIdValid));
    // Read back after both fields are typed, to show that the X is kept and that filling in the
    // number leaves the name alone.
    EXPECT_EQ(view->codeText()->text(), QString::fromLatin1(kOverlayProfileIdValid));
    EXPECT_EQ(view->nameText()->text(), QStringLiteral("张三"));
    click(view->baseMsgButton());
    // Waits for the page, not for a request, so it suits only tests where the identity is
    // accepted. After a refusal page 2 never comes and the wait fails.
    ASSERT_TRUE(TestSupport::waitUntil([this] { return view->page() == 2; }));
    clock->advance(0.6);
  }
  void takePhoto() {
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    // Hands the image straight to the picker's callback, so no camera or picker is needed. The
    // view has to cope with a null picker here.
    view->imagePickerController(nullptr, QVariantMap{{MediaInfo::kOriginalImage, photo}});
  }
  // The form deletes itself on leaving, and the QPointer lets tests see that without touching
  // freed memory.
  QPointer<AddMessageView> view;
  // Serves only as the key under which the callbacks are added and removed.
  QObject observer;
  QStringList posted;
};

TEST_F(OverlayProfileTest, WholeFormSendsTheScreensRequestsAndEndsWithBothNotifications) {
  EXPECT_EQ(view->telephoneNumber()->text(), QString::fromLatin1(kOverlayProfilePhone));
  EXPECT_EQ(view->yzmCode(), QStringLiteral(""));
  passCode();
  EXPECT_EQ(view->page(), 1);
  // The pages lie side by side, each as wide as the view, so page 1 sits at an offset of one
  // width.
  EXPECT_EQ(view->scrollView()->contentOffsetX(), double(view->width()));
  EXPECT_EQ(view->step2()->palette().color(QPalette::WindowText), QColor(Qt::black));
  // Accepted code: the count runs on and the button stays as it was, only deaf to touches.
  EXPECT_TRUE(view->getYZMButton()->isEnabled());
  EXPECT_TRUE(view->getYZMButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
  // Only 0.6 seconds have passed on the test clock since the code was accepted, so a count that
  // was not stopped is still well above 1.
  EXPECT_GT(view->times(), 1);
  const auto verify = host.requests().at(1);
  EXPECT_EQ(verify.path, QStringLiteral("/Public/Verification"));
  // The client sends back the coded value it received with the SMS, not the digits the user typed.
  EXPECT_EQ(verify.header("cuserm"), QString::fromStdString(b64("246810")));
  EXPECT_EQ(verify.form("type"), QStringLiteral("5"));

  passIdentity();
  // The SMS is request 0, the verification 1 and the identity 2, so any extra request on the way
  // would shift the indexes used here.
  ASSERT_EQ(host.requestCount(), 3);
  const auto identity = host.requests().at(2);
  EXPECT_EQ(identity.form("userName"), QString::fromLatin1(kOverlayProfilePhone));
  EXPECT_EQ(identity.form("sfzName"), QStringLiteral("张三"));

  host.on("/API/PerfectPersonDataImg", {.body = R"({"Result":1})"});
  takePhoto();
  EXPECT_TRUE(view->isTaken());
  click(view->submiteButton());
  // The masked status must be checked before the wait, since it is taken down once the reply is
  // handled.
  EXPECT_TRUE(ui::StatusHud::isVisible());
  EXPECT_TRUE(ui::StatusHud::isMasked());
  EXPECT_EQ(ui::StatusHud::statusText(), QStringLiteral("正在核对信息，请耐心等待..."));
  ASSERT_TRUE(waitForRequests(4));
  EXPECT_FALSE(host.requests().at(3).form("sfzIMG").isEmpty());
  EXPECT_FALSE(ui::StatusHud::isVisible());
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"成功,去登录吧"});
  EXPECT_EQ(posted, (QStringList{"showLoginButton", "exittologin"}));
  // The form is deleted later through the event loop, so the pointer turns null only after pending
  // deletions have run.
  flushDeletes();
  EXPECT_TRUE(view.isNull());
  // The count that ran on still finishes without its view.
  advanceSeconds(60);
}

TEST_F(OverlayProfileTest, RefusalsAndFailedRepliesShowTheirTexts) {
  struct Case {
    const char *label;
    std::function<void()> act;
    const char *alert;
  };
  // The controls of all three pages exist from the start, so every check can be reached without
  // leaving page 0. In the first row no SMS was asked for, so there is no code to match and even
  // 246810 is refused. The bad number is the valid one with its X replaced by 2, so only the check
  // character is wrong.
  const Case cases[] = {
      {"code before any SMS", [&] { type(view->DXYZMText(), "246810"); click(view->YZButton()); }, "验证码错误"},
      {"empty code", [&] { view->DXYZMText()->clear(); click(view->YZButton()); }, "请输入短信验证码"},
      {"bad name", [&] { type(view->nameText(), "1"); type(view->codeText(), kOverlayProfileIdValid); click(view->baseMsgButton()); },
       "姓名格式不对"},
      {"bad number",
       [&] { type(view->nameText(), QStringLiteral("张三")); type(view->codeText(), "110105194912310022"); click(view->baseMsgButton()); },
       "身份证号格式不对"},
      {"no photo", [&] { click(view->submiteButton()); }, "请拍照"},
  };
  for (const Case &c : cases) {
    c.act();
    EXPECT_EQ(ShownAlerts::messages(), QStringList{c.alert}) << c.label;
    ShownAlerts::tapFirstButtons();
  }
  // A request might leave only once events run, so a few rounds pass before the count is trusted
  // to be zero.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(host.requestCount(), 0);
}

TEST_F(OverlayProfileTest, ServerRefusalsKeepTheFormOpen) {
  struct Case {
    const char *label;
    const char *path;
    TestHost::Reply reply;
    const char *alert;  // nullptr: nothing shows
  };
  const Case cases[] = {
      {"photo rejected", "/API/PerfectPersonDataImg", {.body = R"({"Result":0})"}, "失败,身份证识别失败"},
      {"photo reply no JSON", "/API/PerfectPersonDataImg", {.body = "<html>", .contentType = "text/html"}, nullptr},
      {"photo server error", "/API/PerfectPersonDataImg", {.status = 500, .body = ""}, "*"},
  };
  passCode();
  passIdentity();
  takePhoto();
  // A failed upload keeps the photo and the page, so each row just submits again without repeating
  // the earlier steps.
  for (const Case &c : cases) {
    host.on(QString::fromLatin1(c.path), c.reply);
    const int before = host.requestCount();
    click(view->submiteButton());
    ASSERT_TRUE(waitForRequests(before + 1)) << c.label;
    // The null case has to come first, because the lines after it use the text. QByteArray
    // compares contents, where == on two char pointers would compare addresses. "*" accepts any
    // single alert, whatever its text.
    if (!c.alert) EXPECT_TRUE(ShownAlerts::messages().isEmpty()) << c.label;
    else if (QByteArray(c.alert) == "*") EXPECT_EQ(ShownAlerts::messages().size(), 1) << c.label;
    else EXPECT_EQ(ShownAlerts::messages(), QStringList{c.alert}) << c.label;
    EXPECT_FALSE(ui::StatusHud::isVisible()) << c.label;
    EXPECT_TRUE(view->isEnabled() && view->submiteButton()->isEnabled()) << c.label;
    ShownAlerts::tapFirstButtons();
  }
  // Neither notification may go out after a refusal, or the views beneath would close or bring
  // their buttons back while the form is still open.
  EXPECT_TRUE(posted.isEmpty());
  EXPECT_FALSE(view.isNull());
}

// A number another member holds names him by his phone masked: whoever types
// it has not even finished registering.
TEST_F(OverlayProfileTest, ATakenNumberNamesTheHolderByHisMaskedPhone) {
  // The mask keeps the first three and last four digits: 13800138001 becomes 138****8001.
  host.on("/API/PerfectPersonData", {.body = R"({"Result":-20,"Data":{"Phone":"13800138001"}})"});
  // The identity is typed here by hand because passIdentity waits for page 2, which this reply
  // never opens.
  passCode();
  type(view->nameText(), QStringLiteral("张三"));
  type(view->codeText(), QString::fromLatin1(kOverlayProfileIdValid));
  click(view->baseMsgButton());
  ASSERT_TRUE(waitForRequests(3));
  // The host may have counted the request before the client has handled its reply, so the alert
  // needs a wait of its own.
  ASSERT_TRUE(TestSupport::waitUntil([] { return !ShownAlerts::messages().isEmpty(); }));
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"该身份证已被 138****8001 注册"});
  EXPECT_EQ(view->page(), 1);
}

TEST_F(OverlayProfileTest, VerificationRefusedEndsTheCount) {
  host.on("/Public/Verification", {.body = "0"});
  click(view->getYZMButton());
  ASSERT_TRUE(waitForRequests(1));
  type(view->DXYZMText(), "246810");
  click(view->YZButton());
  ASSERT_TRUE(waitForRequests(2));
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"验证失败,请重试"});
  EXPECT_EQ(view->page(), 0);
  // The button is reset on the next tick of the one-second count, so the clock has to move a full
  // second before the label and touches are checked.
  clock->advance(1.0);
  EXPECT_EQ(view->getYZMButton()->text(), QStringLiteral("获取验证码"));
  EXPECT_FALSE(view->getYZMButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// Leaving a form opened at the identity page posts one notification, where leaving from the first
// page posts two.
TEST_F(OverlayProfileTest, OpenedAtTheIdentityPageLeavesWithShowLoginButtonOnly) {
  view->jumpToSecondStep();
  clock->advance(0.6);
  EXPECT_EQ(view->jump(), 1);
  EXPECT_EQ(view->scrollView()->contentOffsetX(), double(view->width()));
  click(view->exitButton());
  EXPECT_EQ(posted, QStringList{"showLoginButton"});
  flushDeletes();
  EXPECT_TRUE(view.isNull());
}

TEST_F(OverlayProfileTest, ExitFromTheFirstPageAlsoClosesTheViewsBeneath) {
  click(view->exitButton());
  EXPECT_EQ(posted, (QStringList{"showLoginButton", "exittologin"}));

  // A view opened at the identity page closes when another posts "exittologin".
  posted.clear();
  // The first form has already left, so only the new one may answer the notification below. A
  // second "showLoginButton" in the list would mean the old form was still listening.
  view = AddMessageView::initWithFrame(root->view()->rect(), QString::fromLatin1(kOverlayProfilePhone), root->view());
  view->jumpToSecondStep();
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("exittologin"));
  // The form posts "showLoginButton" while "exittologin" is being delivered. The test's observer
  // was added before this form existed and records the outer notification first.
  EXPECT_EQ(posted, (QStringList{"exittologin", "showLoginButton"}));
  flushDeletes();
  EXPECT_TRUE(view.isNull());
}
