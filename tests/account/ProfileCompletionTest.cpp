// Profile completion: the three pages with their requests, alerts and the
// SMS-code count on the virtual clock, the identity checks, and the photo
// upload over real HTTP.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>

#include "AddMessage_1ViewController.h"
#include "CameraPicker.h"
#include "ImageView.h"
#include "PageStripView.h"
#include "ProfileCompletionService.h"
#include "ProfileRecoveryFixture.h"
#include "Screen.h"

namespace {
const char *kProfileCompletionPhone = "13800000001";
// Weighted sum of the first 17 digits is 167, and 167 mod 11 is 2, which stands for X. The letter
// is lower case on purpose: tests type it this way and expect the upper-case form in the request.
const char *kIdWithX = "11010519491231002x";  // check character 10
const char *kProfileCompletionIdValid = "110105194912310021";
}  // namespace

// Drives the three-page screen through its real buttons and fields, with a scripted host answering
// the requests and a virtual clock moving the count and the page changes. A test scripts the
// replies, presents the screen with open(), clicks, waits in real time for the requests, then
// reads alerts, step and scroll position. Tests that loop over cases on fresh screens dismiss the
// screen and flush deletions before the next round.
class ProfileCompletionTest : public ProfileRecoveryFixture {
 protected:
  // The camera override is static and the notification centre is shared, so what is set on either
  // would outlast the test. Both are put back before the base class takes the window and host
  // settings down.
  void TearDown() override {
    CameraPicker::setCameraAvailableOverride(std::nullopt);
    NotificationCenter::defaultCenter().removeObserver(&observer);
    ProfileRecoveryFixture::TearDown();
  }
  // Presents without animation and lets one virtual second pass, so a test starts from a settled
  // screen. The fixed password is what the first test reads back through pwd().
  AddMessage_1ViewController *open(long step, const QString &number = QString::fromLatin1(kProfileCompletionPhone)) {
    auto *vc = AddMessage_1ViewController::initWithStep(step, number, QStringLiteral("secret1"));
    root->presentViewController(vc, false);
    clock->advance(1.0);
    return vc;
  }
  // Reads the colour from the label's palette, so a caption coloured by a style sheet would not
  // show up here.
  static QColor captionColor(QLabel *label) { return label->palette().color(QPalette::WindowText); }
  // Requests a code answered with `code` and gets through the verification.
  void reachIdentityPage(AddMessage_1ViewController *vc) {
    // The host hands out the SMS code as base64 in the "cuserm" header, while the body "1" only
    // reports success. The code typed below must therefore be the decoded header, 482913.
    host.on("/Public/GetValidateCode", {.body = "1", .headers = {{"cuserm", b64("482913")}}});
    host.on("/Public/Verification", {.body = "1"});
    click(vc->getYZMButton());
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_TRUE(waitForRequests(1));
    type(vc->YZMText(), "482913");
    click(vc->submitYZMButton());
    // The number is a running total: the code request was the first, the verification is the
    // second.
    ASSERT_TRUE(waitForRequests(2));
    ASSERT_NE(topAlertController(), nullptr);
    topAlertController()->tapButton(QStringLiteral("好的"));
    // The move to the next page takes time on the virtual clock, so callers can read step and
    // scroll offset only after this.
    clock->advance(0.6);
  }
  // Key under which the shared notification centre knows this test; TearDown removes it while the
  // object still exists.
  QObject observer;
};

TEST_F(ProfileCompletionTest, OpensAtTheGivenStepAndAnyOtherValueGivesStepZero) {
  struct Case {
    long given, step;
  };
  // Steps 0 to 2 are taken as given. The values just outside, 3 and -1, both fall back to 0.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 0}, Case{-1, 0}}) {
    AddMessage_1ViewController *vc = open(c.given);
    EXPECT_EQ(vc->step(), c.step) << c.given;
    EXPECT_EQ(vc->second(), 60);
    EXPECT_EQ(vc->pwd(), QStringLiteral("secret1"));
    const double w = ui::Screen::width();
    EXPECT_EQ(vc->scrollView()->contentSize(), QSizeF(3 * w, 0));
    // The pages lie side by side, one screen width each: on a 375-point screen step 2 sits at
    // offset 750.
    EXPECT_DOUBLE_EQ(vc->scrollView()->contentOffsetX(), c.step * w) << c.given;
    EXPECT_EQ(vc->backButton()->isVisibleTo(vc->view()), c.step != 0) << c.given;
    QLabel *captions[3] = {vc->stepLabel_1(), vc->stepLabel_2(), vc->stepLabel_3()};
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(captionColor(captions[i]), i == c.step ? QColor(Qt::black) : QColor(Qt::lightGray)) << c.given << i;
    EXPECT_EQ(vc->phoneLabel()->text(), QString::fromLatin1(kProfileCompletionPhone));
    // The root must be free again before the next case presents its own screen.
    vc->dismissViewController(false);
    flushDeletes();
  }
}

TEST_F(ProfileCompletionTest, CodeButtonCountsFromSixtyToTwoAndIsReadyAfterFiftyNineSeconds) {
  host.on("/Public/GetValidateCode", {.body = "1", .headers = {{"cuserm", b64("482913")}}});
  AddMessage_1ViewController *vc = open(0);
  // Set after the screen has settled and before the tap, so the seconds below are counted from the
  // tap itself.
  clock->setNow(5000);
  click(vc->getYZMButton());
  // Taken before the clock moves, so the list starts with the 60-second title.
  QStringList titles{vc->getYZMButton()->text()};
  EXPECT_FALSE(vc->getYZMButton()->isEnabled());
  // This wait uses real time. The virtual clock stands still, so a slow reply takes nothing from
  // the count.
  ASSERT_TRUE(waitForRequests(1));
  // 58 steps follow the first title, making 59 titles from 60 down to 2. The 59th second brings
  // the normal caption back, so a title with 1 is never shown.
  for (int s = 1; s < 59; ++s) {
    clock->advance(1.0);
    titles << vc->getYZMButton()->text();
    ASSERT_FALSE(vc->getYZMButton()->isEnabled()) << s;
  }
  QStringList expected;
  for (int n = 60; n >= 2; --n) expected << QStringLiteral("%1秒后点击").arg(n);
  EXPECT_EQ(titles, expected);
  clock->advance(1.0);  // 59 seconds after the request
  EXPECT_TRUE(vc->getYZMButton()->isEnabled());
  EXPECT_EQ(vc->getYZMButton()->text(), QStringLiteral("获取验证码"));
  // The counter is back at its start value, ready for another request.
  EXPECT_EQ(vc->second(), 60);

  const TestHost::Request req = host.requests().at(0);
  EXPECT_EQ(req.form("mobile"), QString::fromLatin1(kProfileCompletionPhone));
  EXPECT_EQ(req.form("type"), QStringLiteral("5"));
  EXPECT_FALSE(req.hasHeader("token"));  // standalone: none of the shared client's headers
  // The screen keeps both forms: the raw header, which goes back to the host with the
  // verification, and the decoded code, which the typed text is compared with.
  EXPECT_EQ(vc->yzmBase64(), QString::fromStdString(b64("482913")));
  EXPECT_EQ(vc->yzmCode(), QStringLiteral("482913"));
  EXPECT_TRUE(ShownAlerts::messages().isEmpty());
}

TEST_F(ProfileCompletionTest, FailedCodeRequestsAlertAndLeaveTheCountRunning) {
  struct Case {
    const char *name;
    TestHost::Reply reply;
    bool alert;
  };
  const Case cases[] = {
      {"no header", {.body = "1"}, true},
      {"below one", {.body = "0", .headers = {{"cuserm", b64("111111")}}}, true},
      {"server error without header", {.status = 500, .body = "oops"}, true},
      {"sent", {.body = "1", .headers = {{"cuserm", b64("111111")}}}, false},
  };
  for (const Case &c : cases) {
    // Without this, the request of the previous case would already satisfy waitForRequests(1).
    host.clearRequests();
    host.on("/Public/GetValidateCode", c.reply);
    AddMessage_1ViewController *vc = open(0);
    click(vc->getYZMButton());
    ASSERT_TRUE(waitForRequests(1)) << c.name;
    EXPECT_EQ(ShownAlerts::messages(), c.alert ? QStringList{"获取失败，请重试"} : QStringList{}) << c.name;
    // The count starts with the tap and not with the reply: three seconds on it shows 57, even
    // when the request failed.
    clock->advance(3.0);
    EXPECT_FALSE(vc->getYZMButton()->isEnabled()) << c.name;
    EXPECT_EQ(vc->getYZMButton()->text(), QStringLiteral("57秒后点击")) << c.name;
    // An alert left open would appear in the message list of the next case.
    ShownAlerts::tapFirstButtons();
    vc->dismissViewController(false);
    flushDeletes();
  }
}

TEST_F(ProfileCompletionTest, CodeChecksAlertAndSendNothing) {
  struct Case {
    const char *typed;
    // When false, no code has been received, so even the right digits are refused.
    bool requestCodeFirst;
    const char *alert;
  };
  const Case cases[] = {
      {"", true, "请输入短信验证码"},
      {"000000", true, "验证码错误"},
      {"482913", false, "验证码错误"},  // typed before any code arrived
  };
  for (const Case &c : cases) {
    host.clearRequests();
    host.on("/Public/GetValidateCode", {.body = "1", .headers = {{"cuserm", b64("482913")}}});
    AddMessage_1ViewController *vc = open(0);
    if (c.requestCodeFirst) {
      click(vc->getYZMButton());
      ASSERT_TRUE(waitForRequests(1));
    }
    type(vc->YZMText(), QString::fromLatin1(c.typed));
    click(vc->submitYZMButton());
    // Gives a request sent by mistake the chance to leave before the count is checked.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(ShownAlerts::messages(), QStringList{QString::fromUtf8(c.alert)}) << c.typed;
    // The code request itself is the only one allowed; a verification would make it one more.
    EXPECT_EQ(host.requestCount(), c.requestCodeFirst ? 1 : 0) << c.typed;
    ShownAlerts::tapFirstButtons();
    vc->dismissViewController(false);
    flushDeletes();
  }
}

TEST_F(ProfileCompletionTest, VerifiedCodeAsksToGoOnAndMovesToTheIdentityPage) {
  AddMessage_1ViewController *vc = open(0);
  reachIdentityPage(vc);
  const TestHost::Request verify = host.requests().at(1);
  EXPECT_EQ(verify.path, QStringLiteral("/Public/Verification"));
  EXPECT_EQ(verify.form("mobile"), QString::fromLatin1(kProfileCompletionPhone));
  EXPECT_EQ(verify.form("code"), QStringLiteral("482913"));
  EXPECT_EQ(verify.form("type"), QStringLiteral("5"));
  // The verification sends the header value back still in base64, next to the plain code in the
  // form.
  EXPECT_EQ(verify.header("cuserm"), QString::fromStdString(b64("482913")));
  EXPECT_EQ(vc->step(), 1);
  EXPECT_DOUBLE_EQ(vc->scrollView()->contentOffsetX(), ui::Screen::width());
  EXPECT_TRUE(vc->backButton()->isVisibleTo(vc->view()));
  // The verification ended the count within a second.
  clock->advance(1.0);
  EXPECT_TRUE(vc->getYZMButton()->isEnabled());
  // The header stays on the shared client.
  EXPECT_EQ(ApiHttpClient::sharedClient()->valueForHTTPHeaderField("cuserm"), QString::fromStdString(b64("482913")));
}

TEST_F(ProfileCompletionTest, RefusedVerificationAlertsAndEndsTheCount) {
  host.on("/Public/GetValidateCode", {.body = "1", .headers = {{"cuserm", b64("482913")}}});
  host.on("/Public/Verification", {.body = "0"});
  AddMessage_1ViewController *vc = open(0);
  click(vc->getYZMButton());
  ASSERT_TRUE(waitForRequests(1));
  type(vc->YZMText(), "482913");
  click(vc->submitYZMButton());
  ASSERT_TRUE(waitForRequests(2));
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"验证失败,请重试"});
  // A refusal sets the counter to 0 but leaves the button as it is; the next tick, one second
  // later, enables it.
  EXPECT_EQ(vc->second(), 0);
  clock->advance(1.0);
  EXPECT_TRUE(vc->getYZMButton()->isEnabled());
  EXPECT_EQ(vc->step(), 0);
}

TEST_F(ProfileCompletionTest, IdentityInputIsCheckedBeforeSending) {
  struct Case {
    const char *name, *number, *alert;
  };
  // The name is judged before the number. One character, five characters and Latin letters fail;
  // the two-character name passes, so the last three rows reach the number check.
  const Case cases[] = {
      {"张", kProfileCompletionIdValid, "姓名格式不对"},
      {"张三丰大侠", kProfileCompletionIdValid, "姓名格式不对"},
      {"Zhang", kProfileCompletionIdValid, "姓名格式不对"},
      {"张三", "110105194912310022", "身份证号错误"},  // wrong check character
      {"张三", "11010519491231002", "身份证号错误"},   // 17 characters
      {"张三", "", "身份证号错误"},
  };
  // One screen serves the whole table, because a refused input leaves the page where it is.
  AddMessage_1ViewController *vc = open(1);
  for (const Case &c : cases) {
    type(vc->nameText(), QString::fromUtf8(c.name));
    type(vc->codeText(), QString::fromLatin1(c.number));
    click(vc->submitNCButton());
    EXPECT_EQ(ShownAlerts::messages(), QStringList{QString::fromUtf8(c.alert)}) << c.name << " " << c.number;
    ShownAlerts::tapFirstButtons();
  }
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(host.requestCount(), 0);
}

TEST_F(ProfileCompletionTest, IdentityRepliesDecideThePage) {
  struct Case {
    const char *label;
    TestHost::Reply reply;
    long step;
    const char *alert;  // nullptr: none
  };
  // Result 1 and the text "3" lead on to the last page. Result -20 names the holder's phone with
  // its first three and last four digits, so 13912345672 becomes 139****5672, whether it came as
  // text or as a number. The remaining replies, unreadable ones included, end in the same general
  // alert and stay on the page.
  const Case cases[] = {
      {"accepted", {.body = R"({"Result":1})"}, 2, nullptr},
      {"accepted 3", {.body = R"({"Result":"3"})"}, 2, nullptr},
      // The holder's phone shows masked, whether the host masked it or not.
      {"taken", {.body = R"({"Result":-20,"Data":{"Phone":"13912345672"}})"}, 1, "该身份证已被 139****5672 注册"},
      {"taken, number", {.body = R"({"Result":-20,"Data":{"Phone":13912345672}})"}, 1, "该身份证已被 139****5672 注册"},
      {"taken, masked", {.body = R"({"Result":-20,"Data":{"Phone":"139****5672"}})"}, 1, "该身份证已被 139****5672 注册"},
      {"refused", {.body = R"({"Result":0})"}, 1, "提交失败，请重新提交"},
      {"no result", {.body = R"({"Data":1})"}, 1, "提交失败，请重新提交"},
      {"not json", {.body = "<html>", .contentType = "text/html"}, 1, "提交失败，请重新提交"},
      {"list", {.body = "[1]"}, 1, "提交失败，请重新提交"},
  };
  for (const Case &c : cases) {
    host.clearRequests();
    host.on("/API/PerfectPersonData", c.reply);
    AddMessage_1ViewController *vc = open(1);
    type(vc->nameText(), QStringLiteral("张三"));
    type(vc->codeText(), QString::fromLatin1(kIdWithX));
    click(vc->submitNCButton());
    ASSERT_TRUE(waitForRequests(1)) << c.label;
    // Lets the page change finish where there is one; for the other cases step() must still be 1.
    clock->advance(0.6);
    EXPECT_EQ(vc->step(), c.step) << c.label;
    EXPECT_EQ(ShownAlerts::messages(), c.alert ? QStringList{QString::fromUtf8(c.alert)} : QStringList{}) << c.label;
    const TestHost::Request req = host.requests().at(0);
    // The phone given to open() is sent twice, as userName and as Phone. The typed name travels in
    // sfzName, and the number arrives with its x raised.
    EXPECT_EQ(req.form("userName"), QString::fromLatin1(kProfileCompletionPhone));
    EXPECT_EQ(req.form("Phone"), QString::fromLatin1(kProfileCompletionPhone));
    EXPECT_EQ(req.form("code"), QStringLiteral("11010519491231002X"));
    EXPECT_EQ(req.form("sfzName"), QStringLiteral("张三"));
    EXPECT_EQ(req.form("regSourche"), QStringLiteral("iOS"));
    ShownAlerts::tapFirstButtons();
    vc->dismissViewController(false);
    flushDeletes();
  }
}

TEST_F(ProfileCompletionTest, OnlyALowerCaseXIsRaised) {
  EXPECT_EQ(ProfileCompletionService::normalizedIdNumber(QString::fromLatin1(kIdWithX)), "11010519491231002X");
  EXPECT_EQ(ProfileCompletionService::normalizedIdNumber("11010519491231002X"), "11010519491231002X");
  EXPECT_EQ(ProfileCompletionService::normalizedIdNumber(kProfileCompletionIdValid), kProfileCompletionIdValid);
}

TEST_F(ProfileCompletionTest, BackClosesFromTheFirstTwoPagesAndReturnsFromTheThird) {
  AddMessage_1ViewController *vc = open(1);
  // On step 1 Back closes the whole screen at once, without clock time. On step 2 it returns to
  // the page before, which needs the clock to advance.
  vc->backButtonPressed();
  EXPECT_EQ(root->presentedViewController(), nullptr);
  flushDeletes();

  vc = open(2);
  vc->backButtonPressed();
  clock->advance(0.6);
  EXPECT_EQ(vc->step(), 1);
  EXPECT_EQ(root->presentedViewController(), vc);
}
