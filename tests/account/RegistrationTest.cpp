// The registration screen against a scripted API host: captcha fetch and its
// "cuser" header, the field checks, every reply code, and the handoff to the
// login screen.
#include <QLineEdit>
#include "WebReady.h"
#include <QPushButton>
#include <QTest>

#include "../platform/ui/UiFixture.h"
#include "AlertController.h"
#include "AlertView.h"
#include "ApiHttpClient.h"
#include "Application.h"
#include "CaptchaPicture.h"
#include "HostConfig.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "ProtocolViewController.h"
#include "RegistViewController.h"
#include "SharedClientReset.h"
#include "ShownAlerts.h"
#include "StatusHud.h"
#include "TestHost.h"
#include "TestImages.h"
#include "TestSupport.h"

namespace {

// The captcha header is the picture's text in base64; captchaPng draws the same four characters,
// so header and picture agree.
const std::string kCuser = "N0tLWA==";  // "7KKX"

std::string captchaPng() { return TestImages::pngOf(CaptchaPicture::draw(QStringLiteral("7KKX"))).toStdString(); }

// An empty argument leaves the header out altogether, which is not the same as sending it empty.
TestHost::Reply captchaReply(const std::string &cuser = kCuser) {
  TestHost::Reply r{.body = captchaPng(), .contentType = "image/png"};
  if (!cuser.empty()) r.headers = {{"cuser", cuser}};
  return r;
}

// Sets the JSON content type only; the body may be anything, and some cases pass a record, HTML or
// nothing.
TestHost::Reply integerReply(const std::string &body) { return {.body = body, .contentType = "application/json"}; }

}  // namespace

// Puts the registration screen on a scripted host whose replies a test can replace, hold back or
// cut off. SetUp scripts a good captcha and a successful registration, and records what is handed
// to the login screen. Tests call open() first, because fill(), tick() and tapRegister() work on
// the screen it stores, and then look at the requests the host saw, the alerts and hints, and the
// recorded handoffs.
class RegistrationTest : public UiFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kWebReady);
    UiFixture::SetUp();
    HostConfig::setApiHost(host.baseUrl());
    TestSupport::resetSharedClient();
    // Both replies have to be in place before a screen opens, since loading it already fetches a
    // captcha.
    host.on("/Home/GetValidateCode", captchaReply());
    host.on("/Account/RegisterMobile", integerReply("1"));
    NotificationCenter::defaultCenter().addObserver(&observer, "shouldControllerWithObject", [this](const Notification &n) {
      // Object and user info go into two lists in step, so the same index in both belongs to one
      // notification.
      handoffs << n.objectValue;
      handoffUserInfo << n.userInfo;
    });
  }
  void TearDown() override {
    ShownAlerts::dismissAll();
    ui::StatusHud::hideStatus();
    TestSupport::resetSharedClient();
    HostConfig::reset();
    // The rules page hides the status bar on the shared application object, which would carry over
    // into the next test.
    ui::Application::shared().setStatusBarHidden(false);
    UiFixture::TearDown();
  }

  // Presents the screen and waits for its first captcha request to be answered.
  RegistViewController *open(bool waitForCaptcha = true) {
    auto *vc = new RegistViewController;
    root->presentViewController(vc, true);
    // Held weakly: it turns null once the closed screen is deleted, which the Back test relies on.
    screen = vc;
    if (waitForCaptcha) {
      EXPECT_TRUE(host.waitForRequests(1));
      // A request seen by the host may still be unanswered. The header value is null until the
      // reply has been handled, so this is the real sign that the captcha is there.
      EXPECT_TRUE(TestSupport::waitUntil([vc] { return !vc->yzmBase64().isNull(); }));
    }
    return vc;
  }
  // The default code is the picture's text in lower case. Fields are cleared first, so fill() can
  // be used again on the same screen.
  void fill(const QString &phone, const QString &pwd, const QString &again, const QString &code = QStringLiteral("7kkx")) {
    for (auto [field, text] : {std::pair{screen->numberText(), phone}, {screen->PWDText(), pwd}, {screen->RePWDText(), again},
                               {screen->YZMText(), code}}) {
      field->clear();
      QTest::keyClicks(field, text);
    }
  }
  // Each click flips the box, so two ticks leave it unticked.
  void tick() { QTest::mouseClick(screen->rulesTickBox(), Qt::LeftButton); }
  void tapRegister() { QTest::mouseClick(screen->registButton(), Qt::LeftButton); }
  QList<TestHost::Request> requestsTo(const QString &path) const {
    QList<TestHost::Request> out;
    for (const auto &r : host.requests())
      if (r.path == path) out << r;
    return out;
  }
  // Counts the registrations since the test began, and waits for their arrival at the host, not
  // for the reply to be handled.
  [[nodiscard]] bool waitForRegistration(int n = 1) {
    return TestSupport::waitUntil([&] { return requestsTo("/Account/RegisterMobile").size() >= n; });
  }
  // A missing hint and a hidden one both give an empty text, so callers can compare with "" in
  // either case.
  QString hintText() const {
    ui::OverlayHud *hud = ui::OverlayHud::topHudIn(window.get());
    return hud && hud->isVisible() ? hud->caption() : QString();
  }
  [[nodiscard]] static bool waitForAlert() {
    return TestSupport::waitUntil([] { return !ui::AlertView::visibleAlerts().isEmpty(); });
  }
  // Sends one more request and waits for it: a reply released before it has
  // been handled by the time it arrives.
  [[nodiscard]] bool waitOneRoundTrip() {
    ApiHttpClient::sharedClient()->POST(host.url("API/Other"), QVariantMap{}, [](auto &&...) {});
    return TestSupport::waitUntil([&] { return !requestsTo("/API/Other").isEmpty(); });
  }

  TestHost host;
  QPointer<RegistViewController> screen;
  QObject observer;
  QVariantList handoffs;
  QList<QVariantMap> handoffUserInfo;
};

TEST_F(RegistrationTest, LoadingFetchesACaptchaOutsideTheSharedClient) {
  // A marker header on the shared client. If the captcha request went through that client, the
  // host would see "cu" on it.
  ApiHttpClient::sharedClient()->setValue(QStringLiteral("100231"), QStringLiteral("cu"));
  RegistViewController *vc = open();
  const auto captchas = requestsTo("/Home/GetValidateCode");
  ASSERT_EQ(captchas.size(), 1);
  EXPECT_EQ(captchas[0].method, "POST");
  EXPECT_FALSE(captchas[0].hasHeader("cu"));
  EXPECT_EQ(vc->yzmBase64(), QString::fromStdString(kCuser));
  EXPECT_FALSE(vc->getYZMButton()->icon().isNull());
  EXPECT_EQ(vc->getYZMButton()->text(), "");
  // The header goes on the shared client only when the member registers.
  EXPECT_TRUE(ApiHttpClient::sharedClient()->valueForHTTPHeaderField("cuser").isNull());

  // A tap on the picture fetches a new one and takes its header.
  host.on("/Home/GetValidateCode", captchaReply("QUJDRA=="));
  QTest::mouseClick(vc->getYZMButton(), Qt::LeftButton);
  // "QUJDRA==" decodes to ABCD and differs from the first header, so waiting for it proves that
  // the second reply was taken.
  ASSERT_TRUE(TestSupport::waitUntil([vc] { return vc->yzmBase64() == "QUJDRA=="; }));
  EXPECT_EQ(requestsTo("/Home/GetValidateCode").size(), 2);
  EXPECT_TRUE(ShownAlerts::messages().isEmpty());
}

struct CaptchaFailure {
  const char *name;
  TestHost::Reply reply;
  bool alert;           // "获取失败" shown, old captcha kept
  const char *yzm;      // expected yzmBase64 after the reply ("<null>" for none)
  bool image;           // the button still shows a picture
};

class CaptchaFailures : public RegistrationTest, public ::testing::WithParamInterface<CaptchaFailure> {};

TEST_P(CaptchaFailures, KeepOrReplaceTheCaptchaAsTheReplyAllows) {
  // Starts with a good captcha, so there is an old header and picture that a failed reply must
  // leave alone.
  RegistViewController *vc = open();
  host.on("/Home/GetValidateCode", GetParam().reply);
  QTest::mouseClick(vc->getYZMButton(), Qt::LeftButton);
  ASSERT_TRUE(host.waitForRequests(2));
  if (GetParam().alert) {
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(ShownAlerts::messages(), QStringList{"获取失败"});
  } else {
    // Without an alert to wait for, the change of the header value shows that the reply was
    // handled. This works because the two silent cases both end with a value other than kCuser.
    ASSERT_TRUE(TestSupport::waitUntil([vc] { return vc->yzmBase64() != QString::fromStdString(kCuser); }));
    EXPECT_TRUE(ShownAlerts::messages().isEmpty());
  }
  const QString yzm = QString::fromUtf8(GetParam().yzm);
  // QString counts null and empty as equal, so comparing with "" could not tell a missing header
  // from an empty one.
  if (yzm == "<null>")
    EXPECT_TRUE(vc->yzmBase64().isNull());
  else
    EXPECT_EQ(vc->yzmBase64(), yzm);
  EXPECT_EQ(!vc->getYZMButton()->icon().isNull(), GetParam().image);
}

// An empty body, a status 500 and a cut-off body count as failures: alert, old header and old
// picture stay. A reply that arrives whole replaces both parts, even with less than before:
// undecodable bytes clear the picture but bring their header, and a reply without a header shows
// its picture and leaves the value null.
INSTANTIATE_TEST_SUITE_P(
    Replies, CaptchaFailures,
    ::testing::Values(
        CaptchaFailure{"EmptyBody", {.body = "", .contentType = "image/png"}, true, "N0tLWA==", true},
        CaptchaFailure{"ServerError", {.status = 500, .body = "oops", .contentType = "text/plain"}, true, "N0tLWA==", true},
        CaptchaFailure{"CutOff", {.body = std::string(2048, 'x'), .contentType = "image/png",
                                  .fault = TestHost::Reply::Fault::CloseMidBody}, true, "N0tLWA==", true},
        CaptchaFailure{"NotAPicture", {.body = "not a picture", .contentType = "image/png", .headers = {{"cuser", "QUJDRA=="}}},
                       false, "QUJDRA==", false},
        CaptchaFailure{"NoHeader", captchaReply(""), false, "<null>", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RegistrationTest, ARefusedCaptchaRequestAlertsAndKeepsTheButtonAsItWas) {
  // Read while the host still runs; the requests then go to an address where nobody answers.
  const QString address = host.baseUrl();
  host.stop();
  HostConfig::setApiHost(address);
  // No captcha will ever arrive here, so open() must not wait for one.
  RegistViewController *vc = open(false);
  ASSERT_TRUE(waitForAlert());
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"获取失败"});
  EXPECT_TRUE(vc->yzmBase64().isNull());
  EXPECT_TRUE(vc->getYZMButton()->icon().isNull());
  // The caption is still there because only a picture replaces it; with one shown the text is
  // empty.
  EXPECT_EQ(vc->getYZMButton()->text(), "获取验证码");
}

struct FieldCase {
  const char *name;
  const char *phone, *pwd, *again;
  // Clicks on the rules box; an odd number leaves it ticked.
  int ticks;
  const char *hint;  // "" when the request goes out
};

class FieldChecks : public RegistrationTest, public ::testing::WithParamInterface<FieldCase> {};

// An empty hint in the table means that the input is good and the request must reach the host.
// Otherwise the hint has to appear at once, vanish by itself on the virtual clock, and no
// registration may be sent.
TEST_P(FieldChecks, ShowTheFirstFailingHintOrSend) {
  open();
  fill(QString::fromUtf8(GetParam().phone), QString::fromUtf8(GetParam().pwd), QString::fromUtf8(GetParam().again));
  for (int i = 0; i < GetParam().ticks; ++i) tick();
  tapRegister();
  const QString hint = QString::fromUtf8(GetParam().hint);
  if (hint.isEmpty()) {
    EXPECT_TRUE(waitForRegistration());
    EXPECT_EQ(hintText(), "");
  } else {
    EXPECT_EQ(hintText(), hint);
    // Just over two seconds of virtual time, after which the hint must be gone without a tap.
    clock->advance(2.1);
    EXPECT_EQ(hintText(), "");
    EXPECT_TRUE(requestsTo("/Account/RegisterMobile").isEmpty());
  }
}

// The checks run in the order phone, password, confirmation, rules: with everything empty only the
// phone hint shows. The rows sit on both sides of each limit: phones of 10 and 12 digits fail,
// passwords of 5 and 19 characters fail while 6 and 18 pass, and the confirmation must match in
// case too. One or three ticks count as agreement, none or two do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldChecks,
    ::testing::Values(
        FieldCase{"ShortPhone", "1380013800", "abc123", "abc123", 1, "手机号错误"},
        FieldCase{"LongPhone", "138001380001", "abc123", "abc123", 1, "手机号错误"},
        FieldCase{"PhoneNotStartingWithOne", "23800138000", "abc123", "abc123", 1, "手机号错误"},
        FieldCase{"EmptyEverything", "", "", "", 0, "手机号错误"},
        FieldCase{"PasswordOfFive", "13800138000", "abc12", "abc12", 1, "密码格式错误(6位以上,18位以下)"},
        FieldCase{"PasswordOfNineteen", "13800138000", "abcdefghij123456789", "abcdefghij123456789", 1,
                  "密码格式错误(6位以上,18位以下)"},
        FieldCase{"ConfirmationDiffers", "13800138000", "abc123", "abc124", 1, "两次输入的密码不一样"},
        FieldCase{"ConfirmationDiffersInCase", "13800138000", "abc123", "ABC123", 1, "两次输入的密码不一样"},
        FieldCase{"RulesNotTicked", "13800138000", "abc123", "abc123", 0, "请查看并遵守会员规则"},
        FieldCase{"RulesTickedTwice", "13800138000", "abc123", "abc123", 2, "请查看并遵守会员规则"},
        FieldCase{"PasswordOfSix", "13800138000", "abc123", "abc123", 1, ""},
        FieldCase{"PasswordOfEighteen", "13800138000", "abcdefghij12345678", "abcdefghij12345678", 1, ""},
        FieldCase{"RulesTickedThrice", "13800138000", "abc123", "abc123", 3, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RegistrationTest, RegistrationSendsTheFormAndTheCaptchaHeaderOnTheSharedClient) {
  ApiHttpClient::sharedClient()->setValue(QStringLiteral("100231"), QStringLiteral("cu"));
  open();
  // The characters &, =, + and the space have a meaning of their own in a form body, so the
  // password arrives intact only if it is encoded. The last argument empties the captcha field.
  fill("13800138000", "a&b=c+d 1", "a&b=c+d 1", "");
  tick();
  tapRegister();
  ASSERT_TRUE(waitForRegistration());
  const TestHost::Request r = requestsTo("/Account/RegisterMobile").first();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.form("UserName"), "13800138000");
  EXPECT_EQ(r.form("Password"), "a&b=c+d 1");
  EXPECT_EQ(r.form("ConfirmPassword"), "a&b=c+d 1");
  // An empty captcha text is sent; the server judges it.
  EXPECT_TRUE(r.hasForm("ValidateCode"));
  EXPECT_EQ(r.form("ValidateCode"), "");
  // Registration goes through the shared client, unlike the captcha fetch: it carries the
  // captcha's header and also the "cu" value set above.
  EXPECT_EQ(r.header("cuser"), QString::fromStdString(kCuser));
  EXPECT_EQ(r.header("cu"), "100231");
}

struct ReplyCase {
  const char *name;
  TestHost::Reply reply;
  const char *alert;  // the one-button alert shown
};

class ReplyCodes : public RegistrationTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyCodes, ShowTheCodesAlertAndKeepTheScreen) {
  RegistViewController *vc = open();
  // The icon's cache key identifies the picture, so comparing it later shows that the very same
  // one is still on the button.
  const QIcon before = vc->getYZMButton()->icon();
  // Replaces the success reply from SetUp; the captcha reply stays as it was.
  host.on("/Account/RegisterMobile", GetParam().reply);
  fill("13800138000", "abc123", "abc123");
  tick();
  tapRegister();
  ASSERT_TRUE(waitForAlert());
  EXPECT_EQ(ShownAlerts::messages(), QStringList{QString::fromUtf8(GetParam().alert)});
  // A failure leaves the screen open and hands nothing over, so the member can correct the input
  // and try again.
  EXPECT_EQ(root->presentedViewController(), vc);
  EXPECT_TRUE(handoffs.isEmpty());
  // No new captcha after a failure: the old picture stays.
  EXPECT_EQ(requestsTo("/Home/GetValidateCode").size(), 1);
  EXPECT_EQ(vc->getYZMButton()->icon().cacheKey(), before.cacheKey());
}

// The codes -7, -4 and -1 have their own texts; other answers fall to the unknown-error alert. The
// content type does not matter, as -4 in plain text is still understood. A "1" does not count as
// success when it comes with status 500, and neither a number too large for an integer nor a body
// cut off half-way may be read as a code. Success and -5 have tests of their own.
INSTANTIATE_TEST_SUITE_P(
    Codes, ReplyCodes,
    ::testing::Values(ReplyCase{"BadParameters", integerReply("-7"), "参数异常"},
                      ReplyCase{"BadCaptcha", integerReply("-4"), "验证码错误"},
                      ReplyCase{"Failed", integerReply("-1"), "注册失败"},
                      ReplyCase{"Zero", integerReply("0"), "未知错误"},
                      ReplyCase{"Two", integerReply("2"), "未知错误"},
                      ReplyCase{"PlainTextMinusFour", {.body = "-4", .contentType = "text/plain"}, "验证码错误"},
                      ReplyCase{"Record", integerReply(R"({"Result":1})"), "未知错误"},
                      ReplyCase{"NotJson", integerReply("<html>"), "未知错误"},
                      ReplyCase{"Huge", integerReply("99999999999999999999999"), "未知错误"},
                      ReplyCase{"EmptyBody", integerReply(""), "未知错误"},
                      ReplyCase{"ServerError", {.status = 500, .body = "1"}, "未知错误"},
                      ReplyCase{"ClosedMidReply", {.body = "1111111111", .fault = TestHost::Reply::Fault::CloseMidBody},
                                "未知错误"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RegistrationTest, SuccessClosesTheScreenThenHandsOverNumberAndPassword) {
  open();
  fill("13800138000", "abc123", "abc123");
  tick();
  tapRegister();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !handoffs.isEmpty(); }));
  // By the time the handoff is seen, the registration screen is no longer presented, so the login
  // screen is free to act on it.
  EXPECT_EQ(root->presentedViewController(), nullptr);
  ASSERT_EQ(handoffs.size(), 1);
  // The values are texts, the digits included; show "1" marks a new registration, while a taken
  // number hands over "0".
  const QVariantMap expected{{"show", "1"}, {"step", "0"}, {"number", "13800138000"}, {"pwd", "abc123"}};
  EXPECT_EQ(handoffs[0].toMap(), expected);
  EXPECT_TRUE(handoffUserInfo[0].isEmpty());
  EXPECT_TRUE(ShownAlerts::messages().isEmpty());

  // The header stays on the shared client for the next request of any screen.
  ApiHttpClient::sharedClient()->POST(host.url("API/Other"), QVariantMap{}, [](auto &&...) {});
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !requestsTo("/API/Other").isEmpty(); }));
  EXPECT_EQ(requestsTo("/API/Other").first().header("cuser"), QString::fromStdString(kCuser));
}

TEST_F(RegistrationTest, TakenNumberAlertsThenClosesAndFillsTheLoginFields) {
  RegistViewController *vc = open();
  host.on("/Account/RegisterMobile", integerReply("-5"));
  fill("13800138001", "zhangwei123", "zhangwei123");
  tick();
  tapRegister();
  // A taken number uses an alert controller and not the alert view of the other codes, so
  // waitForAlert() would not see it.
  ASSERT_TRUE(TestSupport::waitUntil([] { return !ui::AlertController::visibleAlertControllers().isEmpty(); }));
  ui::AlertController *alert = ui::AlertController::visibleAlertControllers().last();
  EXPECT_EQ(alert->message(), "当前帐号已被注册,请前往登录");
  // The alert is presented by the registration screen itself, which therefore stays open, and the
  // handoff waits, until the button is tapped.
  EXPECT_EQ(vc->presentedViewController(), alert);
  EXPECT_TRUE(handoffs.isEmpty());

  // One tap closes the alert and the screen beneath it and sends the handoff, with no further wait
  // needed.
  ASSERT_TRUE(alert->tapButton("好的"));
  EXPECT_EQ(root->presentedViewController(), nullptr);
  ASSERT_EQ(handoffs.size(), 1);
  const QVariantMap expected{{"show", "0"}, {"step", "0"}, {"number", "13800138001"}, {"pwd", "zhangwei123"}};
  EXPECT_EQ(handoffs[0].toMap(), expected);
}

TEST_F(RegistrationTest, WithoutACaptchaTheRequestCarriesNoCuserHeader) {
  // A header left from earlier. With no captcha of its own the screen must take this one off the
  // shared client; otherwise the host would judge the registration against a foreign captcha.
  ApiHttpClient::sharedClient()->setValue(QStringLiteral("left-by-another-screen"), QStringLiteral("cuser"));
  host.on("/Home/GetValidateCode", {.body = "", .contentType = "image/png"});
  // The empty body makes the captcha fail, so the header value stays null and there is nothing to
  // wait for but the alert.
  open(false);
  ASSERT_TRUE(waitForAlert());
  ShownAlerts::tapFirstButtons();
  fill("13800138000", "abc123", "abc123");
  tick();
  tapRegister();
  ASSERT_TRUE(waitForRegistration());
  EXPECT_FALSE(requestsTo("/Account/RegisterMobile").first().hasHeader("cuser"));
  // The old value is gone from the client itself, not merely missing from this one request.
  EXPECT_TRUE(ApiHttpClient::sharedClient()->valueForHTTPHeaderField("cuser").isNull());
}

TEST_F(RegistrationTest, BackClosesWithoutAHandoff) {
  RegistViewController *vc = open();
  QTest::mouseClick(vc->backButton(), Qt::LeftButton);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  // The screen is deleted later, through the event loop; after this the weak pointer can be
  // checked.
  flushDeletes();
  EXPECT_TRUE(screen.isNull());
  EXPECT_TRUE(handoffs.isEmpty());
}

// What the member does while the registration is still on its way.
struct InFlightCase {
  const char *name;
  // The member's action between the request reaching the host and the release of its reply.
  enum class Meanwhile { CloseScreen, TapRegisterAgain, NewCaptcha } meanwhile;
  const char *heldReply;   // what the host answers once released
  const char *alert;       // the alert after the release, "" for none
  bool screenStays;
  const char *retryReply;  // the reply to a second try, nullptr: no second try
};

class InFlight : public RegistrationTest, public ::testing::WithParamInterface<InFlightCase> {};

TEST_P(InFlight, OnlyTheLatestRequestOfAStillOpenScreenIsAnswered) {
  const InFlightCase &c = GetParam();
  RegistViewController *vc = open();
  // The host keeps this reply back until release(), so the action below is sure to fall between
  // request and answer, whatever the speed of the machine.
  host.on("/Account/RegisterMobile", {.body = c.heldReply, .hold = true});
  fill("13800138000", "abc123", "abc123");
  tick();
  tapRegister();
  ASSERT_TRUE(waitForRegistration());

  switch (c.meanwhile) {
    case InFlightCase::Meanwhile::CloseScreen:
      QTest::mouseClick(vc->backButton(), Qt::LeftButton);
      // Deletes the closed screen, so `vc` must not be used after this; that case has no retry and
      // returns before touching it again.
      flushDeletes();
      break;
    case InFlightCase::Meanwhile::TapRegisterAgain:
      tapRegister();
      break;
    case InFlightCase::Meanwhile::NewCaptcha:
      host.on("/Home/GetValidateCode", captchaReply("QUJDRA=="));
      QTest::mouseClick(vc->getYZMButton(), Qt::LeftButton);
      // The new captcha is in place before the old registration is answered, so its reply comes
      // after the request was replaced.
      ASSERT_TRUE(TestSupport::waitUntil([vc] { return vc->yzmBase64() == "QUJDRA=="; }));
      break;
  }
  host.release();
  if (*c.alert) {
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(ShownAlerts::messages(), QStringList{QString::fromUtf8(c.alert)});
  } else {
    // A closed screen or a cancelled request calls no completion.
    ASSERT_TRUE(waitOneRoundTrip());
    TestSupport::pauseThenCheckNothing(0);
    EXPECT_TRUE(ShownAlerts::messages().isEmpty());
  }
  // Still one: neither a second tap nor a new captcha sends another registration.
  EXPECT_EQ(requestsTo("/Account/RegisterMobile").size(), 1);
  EXPECT_TRUE(handoffs.isEmpty());
  EXPECT_EQ(root->presentedViewController(), c.screenStays ? vc : nullptr);
  // From here on the screen must be alive; the row that closed it leaves at this point.
  if (!c.retryReply) return;

  // Answered or replaced: the member may try again, with the captcha shown now.
  ShownAlerts::tapFirstButtons();
  // This reply is not held, so the second try is answered straight away.
  host.on("/Account/RegisterMobile", integerReply(c.retryReply));
  // Read before the tap. In the new-captcha case it is already "QUJDRA==", so the retry must carry
  // that header and not the one sent first.
  const QString cuser = vc->yzmBase64();
  tapRegister();
  ASSERT_TRUE(waitForRegistration(2));
  EXPECT_EQ(requestsTo("/Account/RegisterMobile").last().header("cuser"), cuser);
  if (QByteArray(c.retryReply) == "1") EXPECT_TRUE(TestSupport::waitUntil([&] { return !handoffs.isEmpty(); }));
}

// The cancelled registration is answered with "1" on purpose: had its reply still been handled,
// the screen would have closed and handed over. Likewise the closed screen gets -4, which would
// show an alert if anyone were listening.
INSTANTIATE_TEST_SUITE_P(
    Cases, InFlight,
    ::testing::Values(
        InFlightCase{"ScreenClosedBeforeTheReply", InFlightCase::Meanwhile::CloseScreen, "-4", "", false, nullptr},
        InFlightCase{"SecondTapSendsNothingMore", InFlightCase::Meanwhile::TapRegisterAgain, "-4", "验证码错误", true, "-4"},
        InFlightCase{"NewCaptchaCancelsTheRegistration", InFlightCase::Meanwhile::NewCaptcha, "1", "", true, "1"}),
    [](const auto &info) { return std::string(info.param.name); });

struct ReturnCase {
  const char *name;
  int field;  // 0 phone, 1 password, 2 confirmation, 3 captcha
  const char *phone, *pwd, *again;
  // With -1 the focus stays in the field itself, except for the captcha field, which gives it up.
  int focusAfter;  // field index, or -1 for none
};

class ReturnKey : public RegistrationTest, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(ReturnKey, MovesOnOnlyWhenTheFieldIsRight) {
  RegistViewController *vc = open();
  fill(QString::fromUtf8(GetParam().phone), QString::fromUtf8(GetParam().pwd), QString::fromUtf8(GetParam().again));
  // The order must match the field numbers used in ReturnCase, since both `field` and `focusAfter`
  // index this list.
  const QList<QLineEdit *> fields{vc->numberText(), vc->PWDText(), vc->RePWDText(), vc->YZMText()};
  QLineEdit *from = fields[GetParam().field];
  from->setFocus();
  // Called directly in place of a key press. It returns true whether or not the focus moves on, so
  // the focus is what tells the cases apart.
  ASSERT_TRUE(vc->textFieldShouldReturn(from));
  const int expected = GetParam().focusAfter < 0 ? GetParam().field : GetParam().focusAfter;
  if (GetParam().field == 3)
    EXPECT_FALSE(from->hasFocus());
  else
    EXPECT_TRUE(fields[expected]->hasFocus());
}

// The return key looks at the phone's length and first digit only: "1380013800a" has 11
// characters, starts with 1 and moves on. The password needs 6 to 18 characters and the
// confirmation must equal it. The captcha is the last field, so return ends the editing there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReturnKey,
    ::testing::Values(ReturnCase{"PhoneGood", 0, "13800138000", "", "", 1},
                      ReturnCase{"PhoneWithLettersStillMovesOn", 0, "1380013800a", "", "", 1},
                      ReturnCase{"PhoneShort", 0, "1380013800", "", "", -1},
                      ReturnCase{"PhoneNotOne", 0, "23800138000", "", "", -1},
                      ReturnCase{"PasswordGood", 1, "", "abc123", "", 2},
                      ReturnCase{"PasswordShort", 1, "", "abc12", "", -1},
                      ReturnCase{"PasswordLong", 1, "", "abcdefghij123456789", "", -1},
                      ReturnCase{"ConfirmationSame", 2, "", "abc123", "abc123", 3},
                      ReturnCase{"ConfirmationDiffers", 2, "", "abc123", "abc124", -1},
                      ReturnCase{"CaptchaEndsEditing", 3, "", "", "", -1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RegistrationTest, CaptchaFieldMakesKeyboardRoomOnlyOnA320PointScreen) {
  // On the 320-point screen the view moves up by 80 while the captcha is edited; at 375 it must
  // not move at all.
  for (double width : {320.0, 375.0}) {
    SCOPED_TRACE(width);
    ui::Screen::setWidth(width);
    window->resize(int(width), window->height());
    RegistViewController *vc = open();
    QWidget *v = vc->view();
    const int rest = v->y();
    vc->YZMText()->setFocus();
    // Stops part of the way through the movement, so the way back starts from an in-between
    // position and still has to end exactly at `rest`.
    clock->advance(0.25);
    vc->PWDText()->setFocus();  // leaving half-way lands back where it started
    clock->advance(0.5);
    EXPECT_EQ(v->y(), rest);
    vc->YZMText()->setFocus();
    clock->advance(0.5);
    EXPECT_EQ(v->y(), width == 320.0 ? rest - 80 : rest);
    vc->numberText()->setFocus();
    clock->advance(0.5);
    EXPECT_EQ(v->y(), rest);
    vc->dismissViewController(false);
    flushDeletes();
    // The next open() waits for one request, which the captcha fetch of this round would otherwise
    // already fulfil.
    host.clearRequests();
  }
}

TEST_F(RegistrationTest, ACaptchaFieldDestroyedWhileEditedEndsTheEditing) {
  ui::Screen::setWidth(320.0);
  window->resize(320, window->height());
  RegistViewController *vc = open();
  QWidget *v = vc->view();
  const int rest = v->y();
  vc->YZMText()->setFocus();
  clock->advance(0.5);
  // The view has to be raised first; otherwise coming back to `rest` below would prove nothing.
  ASSERT_EQ(v->y(), rest - 80);
  // It loses the focus on its way out, when it is no line edit any more.
  delete vc->YZMText();
  clock->advance(0.5);
  // The screen does not keep a dangling pointer to the deleted field: its accessor now gives null.
  EXPECT_EQ(vc->YZMText(), nullptr);
  EXPECT_EQ(v->y(), rest);
  // Moving on to another field must work without the deleted one and must not shift the view
  // again.
  vc->PWDText()->setFocus();
  clock->advance(0.5);
  EXPECT_TRUE(vc->PWDText()->hasFocus());
  EXPECT_EQ(v->y(), rest);
}

TEST_F(RegistrationTest, RulesButtonShowsTheRegistrationRulesAndHidesTheStatusBar) {
  RegistViewController *vc = open();
  // Scripted before the tap, because opening the page starts loading it.
  host.on("/helper/index", {.body = "<html><body>会员注册规则</body></html>", .contentType = "text/html; charset=utf-8"});
  QTest::mouseClick(vc->seeRulesButton(), Qt::LeftButton);
  auto *page = qobject_cast<ProtocolViewController *>(vc->presentedViewController());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->showType(), 0);
  EXPECT_EQ(page->urlString(), host.url("helper/index?t=MemberRegistrationRules"));
  // The flag belongs to the shared application object; TearDown shows the bar again.
  EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !requestsTo("/helper/index").isEmpty(); }, 20000));
  // The host stores the query apart from the path and without its question mark, which is why
  // requestsTo() matches on the bare path.
  EXPECT_EQ(requestsTo("/helper/index").first().query, "t=MemberRegistrationRules");
}

TEST_F(RegistrationTest, HandoffRecordHasTheFourTexts) {
  const struct {
    bool registered;
    const char *show;
  } cases[] = {{true, "1"}, {false, "0"}};
  for (const auto &c : cases) {
    // The spaces around the password are part of it and must come through untrimmed.
    const QVariantMap h = RegistViewController::registrationHandoff(c.registered, "13800138000", " p w ");
    // QVariantMap sorts its keys, so the expected list is in alphabetical order and not in the
    // order of insertion.
    EXPECT_EQ(h.keys(), (QStringList{"number", "pwd", "show", "step"}));
    EXPECT_EQ(h.value("show").toString(), c.show);
    EXPECT_EQ(h.value("step").toString(), "0");
    EXPECT_EQ(h.value("pwd").toString(), " p w ");
    // The receiver gets texts throughout: a step stored as the number 0 would pass the toString()
    // check above but fail here.
    for (const QVariant &v : h) EXPECT_EQ(v.typeId(), QMetaType::QString);
  }
}
