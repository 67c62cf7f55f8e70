// The registration screen against the in-process stand-in hosts: the real
// captcha, the registration, and a login of the new member afterwards. With
// UI_SCREENSHOT_DIR set, the filled-in screen is kept as registration.png.
#include <QJsonArray>
#include "WebReady.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <httplib.h>

#include "../platform/ui/UiFixture.h"
#include "AlertController.h"
#include "AlertView.h"
#include "HostConfig.h"
#include "NotificationCenter.h"
#include "RegistViewController.h"
#include "Screenshots.h"
#include "SeedData.h"
#include "SharedClientReset.h"
#include "ShownAlerts.h"
#include "StandinLogin.h"
#include "StandinSeed.h"
#include "TestSupport.h"

namespace {
}

// Runs the registration screen against a real server started inside the test process, seeded with
// one member. SetUp starts the server, points the API host at it and collects the notifications
// meant for the login screen. A test opens the screen, reads the captcha text from the reply
// header, fills the fields and taps register, then checks the handoff, the alerts, the server's
// store or a login sent over plain HTTP.
class RegistrationEndToEndTest : public UiFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kWebReady);
    UiFixture::SetUp();
    // The seeded number is the one the taken-number case tries to register, so the two must stay
    // the same.
    standin = StandinSeed::start(fixtures, state.path(),
                                 QJsonArray{QJsonObject{{"phone", "13800138001"},
                                                        {"password", "zhangwei123"},
                                                        {"record", QJsonObject{{"cruID", "100231"}, {"isOver", 1}}}}});
    ASSERT_NE(standin, nullptr);
    // The port is known only once the server runs, so the API host cannot be set earlier.
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort()));
    NotificationCenter::defaultCenter().addObserver(&observer, "shouldControllerWithObject",
                                                    [this](const Notification &n) { handoffs << n.objectValue.toMap(); });
  }
  void TearDown() override {
    ShownAlerts::dismissAll();
    TestSupport::resetSharedClient();
    HostConfig::reset();
    UiFixture::TearDown();
    // Stopped last, after the window is down and the shared client reset, so the server outlives
    // the screens that talk to it.
    standin.reset();
  }

  RegistViewController *openWithCaptcha() {
    auto *vc = new RegistViewController;
    root->presentViewController(vc, true);
    // registerThrough decodes this value, so the screen is of no use to it before the captcha
    // reply has arrived.
    EXPECT_TRUE(TestSupport::waitUntil([vc] { return !vc->yzmBase64().isNull(); }));
    return vc;
  }
  // Types the code the picture shows, or `typed` when given.
  void registerThrough(RegistViewController *vc, const QString &phone, const QString &pwd, QString typed = {}) {
    // The header is the captcha text in base64; "N0tLWA==" would give 7KKX. The test is for a null
    // string, so an empty but non-null `typed` would be entered as it is.
    const QString code = typed.isNull() ? QString::fromLatin1(QByteArray::fromBase64(vc->yzmBase64().toLatin1())) : typed;
    QTest::keyClicks(vc->numberText(), phone);
    QTest::keyClicks(vc->PWDText(), pwd);
    QTest::keyClicks(vc->RePWDText(), pwd);
    QTest::keyClicks(vc->YZMText(), code);
    QTest::mouseClick(vc->rulesTickBox(), Qt::LeftButton);
    QTest::mouseClick(vc->registButton(), Qt::LeftButton);
  }
  // The login request as the login screen codes it.
  int login(const QString &phone, const QString &password) {
    // This value goes into the password coding and into the headers, where "at" is derived from it
    // (2 + 8 = 10). All of them have to come from the same bt.
    const int bt = 2;
    const std::optional<QString> coded = standinlogin::codedPassword(phone, password, bt);
    if (!coded) {
      // ASSERT macros cannot be used in a function that returns a value, hence the recorded
      // failure and the plain return.
      ADD_FAILURE() << "the password did not code";
      return 0;
    }
    httplib::Client http("127.0.0.1", standin->httpPort());
    httplib::Headers headers{{"pu", phone.toStdString()}, {"cct", standinlogin::kCct.toStdString()},
                             {"bt", std::to_string(bt)}, {"at", std::to_string(bt + 8)},
                             {"pl", std::to_string(password.size())}};
    httplib::Params form{{"UserName", phone.toStdString()}, {"Password", coded->toStdString()}, {"RememberMe", "false"}};
    auto res = http.Post("/Account/App_Login1", headers, form);
    // A lost connection or a body without a numeric Result gives 0, which differs from the codes
    // the tests expect.
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("Result").toInt() : 0;
  }

  QTemporaryDir fixtures, state;
  std::unique_ptr<Standin> standin;
  QObject observer;
  QList<QVariantMap> handoffs;
};

TEST_F(RegistrationEndToEndTest, NewMemberRegistersThroughTheScreenAndCanThenLogIn) {
  RegistViewController *vc = openWithCaptcha();
  EXPECT_FALSE(vc->getYZMButton()->icon().isNull());
  // The & and + would split or change the password if the form were not percent-encoded; the login
  // below shows that it was stored unchanged.
  registerThrough(vc, "13711115555", "abc&123+x");

  // Taken before waiting for the reply, because success closes the screen.
  Screenshots::keep(window->grab().toImage(), "registration.png");

  ASSERT_TRUE(TestSupport::waitUntil([&] { return !handoffs.isEmpty(); }));
  EXPECT_EQ(handoffs[0].value("show"), "1");
  EXPECT_EQ(handoffs[0].value("number"), "13711115555");
  EXPECT_EQ(handoffs[0].value("pwd"), "abc&123+x");
  EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());

  SeedData::Member member;
  ASSERT_TRUE(SeedData::findByPhone(standin->store(), "13711115555", &member));
  // Not activated yet: the login screen then opens profile completion at step 0.
  EXPECT_EQ(login("13711115555", "abc&123+x"), -9);
  // The last character alone differs and the answer changes from -9 to -7, so the -9 above depends
  // on the right password.
  EXPECT_EQ(login("13711115555", "abc&123+y"), -7);
}

TEST_F(RegistrationEndToEndTest, SeedMembersNumberIsTakenAndAWrongCodeIsRefused) {
  const struct {
    const char *phone;
    bool rightCode;
    const char *alert;  // "" for the taken-number alert controller
  } cases[] = {{"13711116666", false, "验证码错误"}, {"13800138001", true, ""}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.phone);
    RegistViewController *vc = openWithCaptcha();
    // "0" is never in a captcha.
    registerThrough(vc, c.phone, "abc123", c.rightCode ? QString() : QStringLiteral("0000"));
    // An empty text selects the branch for the alert controller, whose button triggers the
    // handoff; the wrong code shows a plain alert view instead.
    if (*c.alert) {
      ASSERT_TRUE(TestSupport::waitUntil([] { return !ui::AlertView::visibleAlerts().isEmpty(); }));
      EXPECT_EQ(ui::AlertView::visibleAlerts().first()->message(), c.alert);
      ui::AlertView::visibleAlerts().first()->dismissWithClickedButtonIndex(0, false);
    } else {
      ASSERT_TRUE(TestSupport::waitUntil([] { return !ui::AlertController::visibleAlertControllers().isEmpty(); }));
      EXPECT_EQ(ui::AlertController::visibleAlertControllers().last()->message(), "当前帐号已被注册,请前往登录");
      ui::AlertController::visibleAlertControllers().last()->tapButton("好的");
      // The list is not cleared between cases. It holds one entry because the wrong-code case
      // before this one hands nothing over.
      ASSERT_EQ(handoffs.size(), 1);
      EXPECT_EQ(handoffs[0].value("show"), "0");
    }
    vc->dismissViewController(false);
    flushDeletes();
  }
}
