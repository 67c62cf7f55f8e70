// The login screen with real widgets: its checks and alerts, the coded login
// request as the API host receives it, each reply code, the stores written
// around a successful sign-in and their order, the registration handoff and
// the keyboard handling. The API host is a scripted test host; the messaging
// host is an in-process stand-in.
#include <gtest/gtest.h>
#include "AccountTestKit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWebSocketServer>
#include <memory>

#include "AddMessage_1ViewController.h"
#include "AlertView.h"
#include "BuildConfig.h"
#include "Clock.h"
#include "FindPassWordViewController.h"
#include "HostConfig.h"
#include "ImAccountBook.h"
#include "ImHub.h"
#include "../platform/sdk/ImRawPeer.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "JsonText.h"
#include "LoginManager.h"
#include "LoginViewController_.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "Preferences.h"
#include "RegistViewController.h"
#include "Screen.h"
#include "Screenshots.h"
#include "SecureStore.h"
#include "SecurityUtil.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "SharedClientReset.h"
#include "ShownAlerts.h"
#include "ImSeedSession.h"
#include "StandinSuite.h"
#include "TestHost.h"
#include "TestSupport.h"
#include "Util.h"
#include "Value.h"
#include "Window.h"

namespace {

// Eleven digits with a leading 1, which is what the phone check asks for. The request's "pu"
// header and the session key are built from this same text.
const QString kLoginScreenPhone = QStringLiteral("13600136001");
// The "+", "&" and "=" have a meaning of their own in a form body, so the password tests also
// cover them. It is 11 characters long, which is the "pl" value that scriptCodedReply sends.
const QString kLoginScreenPassword = QStringLiteral("secret+&=66");
// The account in the coded record's "cruID". It is also the messaging account name and the prefix
// of the stored profile flag, "9100421_isOver".
const QString kMember = QStringLiteral("9100421");



class LoginScreenTest : public StandinSuite {
 protected:
  void SetUp() override {
    clock = SessionTestState::begin();
    TestSupport::resetSharedClient();
    HostConfig::setApiHost(host.baseUrl());
    ImClient::shared().startWithKey(QString::fromUtf8(BuildConfig::kImAppKey),
                                    QString::fromUtf8(BuildConfig::kImPushCert));
    SessionTestState::useMessagingPort(standin->wsPort());
    // A sign-in left by an earlier test, or one started by automatic login, would make the
    // isLoggedIn checks pass or fail for the wrong reason.
    chat().signOut(false);
    chat().setAutoLoginEnabled(false);
    // The callback captures this fixture, so TearDown has to remove the observer before the
    // fixture goes away.
    NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("login"),
                                                    [this](const Notification &n) { onLogin(n); });
    window = std::make_unique<ui::Window>();
    root = new ui::ViewController;
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // Qt gives keyboard focus only to widgets in the active window. Without this step and the next
    // one, the hasFocus checks and the editing tests could not work.
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
  }

  void TearDown() override {
    // Goes first, so that nothing posted during the rest of the teardown reaches onLogin.
    NotificationCenter::defaultCenter().removeObserver(&observer);
    ShownAlerts::dismissAll();
    if (root->presentedViewController()) root->dismissViewController(false);
    window.reset();
    // Deletes put off with deleteLater are run here by hand, because no event loop will run them
    // before the test ends. The API host is still up at this point.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    chat().signOut(false);
    SessionTestState::end();
    host.stop();
    // Undoes the width set by the 320-point test, which would otherwise shift the layout for later
    // tests.
    ui::Screen::reset();
  }

  // A fresh login screen presented over the root, as the hub presents it.
  LoginViewController_ *openLoginScreen() {
    // Many tests call this once per case. An alert left from the case before would end the next
    // wait for an alert at once, with the wrong text, so alerts and the old screen go first.
    ShownAlerts::dismissAll();
    if (root->presentedViewController()) root->dismissViewController(false);
    // Runs deletes the dismissal may have put off, so that an old screen does not linger beside
    // the new one and answer the same notifications.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    login = new LoginViewController_;
    // The login member is a QPointer: it does not own the screen and turns null when the screen is
    // destroyed.
    root->presentViewController(login, false);
    return login;
  }
  void type(QLineEdit *field, const QString &text) {
    // The field may have been filled from the saved login, and typed keys are inserted into the
    // text that is there. Keys are sent one by one, so the field's editing signals run as they do
    // for a person typing.
    field->clear();
    QTest::keyClicks(field, text);
  }
  void typeAndTap(const QString &phone, const QString &password) {
    type(login->numberText(), phone);
    type(login->PWDText(), password);
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
  }

  // A login reply whose record is coded with the host's own pieces, as a
  // real host codes it for the phone that signs in.
  void scriptCodedReply(const QVariant &record, const QString &phone = kLoginScreenPhone) {
    // Fixed pieces that go into the key here and out again in the reply headers. The reader needs
    // them together with the phone to rebuild the key, so "cct" and "bt" in the headers must match
    // the values used for coding.
    const QString serverCct = QStringLiteral("-6140372958812345678");
    const int serverBt = 5;
    // The phone is part of the key: a record coded for one phone does not decode for another. The
    // same key, reversed, is the third argument for both coding and decoding.
    const QString key = Util::sessionKey(phone, serverCct, serverBt);
    const QString data =
        *SecurityUtil::encryptAESData(QString::fromUtf8(JsonText::toJson(record)), key, Util::reversed(key));
    // The session the messaging host asks for, as the real API host would hand it out.
    const QString token = imseed::mintToken(*standin, record.toMap().value("cruID").toString());
    // The token travels in a header, not in the coded record. It is minted for the record's
    // "cruID", so a record with another account gets a token for that account.
    scriptReply(QVariantMap{{"Result", 1}, {"Data", data}, {"Message", ""}},
                {{"cct", serverCct.toStdString()}, {"bt", std::to_string(serverBt)}, {"pl", "11"}, {"Token", token.toStdString()}});
  }
  void scriptReply(const QVariant &body, std::vector<std::pair<std::string, std::string>> headers = {}) {
    // Just the body and headers are set here; status and hold keep their defaults. Tests that need
    // a 500 or a held reply call host.on themselves.
    TestHost::Reply reply;
    reply.body = JsonText::toJson(body).toStdString();
    reply.headers = std::move(headers);
    host.on("/Account/App_Login1", reply);
  }

  QStringList hudCaptions() const {
    QStringList out;
    // Hidden HUDs that are still in the window are left out, so an empty list means that nothing
    // is showing as busy.
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get()))
      if (h->isShowing()) out << h->caption();
    return out;
  }
  AddMessage_1ViewController *openedProfileCompletion() const {
    // Null has two meanings here: nothing is presented, or what is presented is some other screen.
    // A test that wants no screen at all must check presentedViewController itself.
    return login ? qobject_cast<AddMessage_1ViewController *>(login->presentedViewController()) : nullptr;
  }

  // What the stores held at the moment "login" was posted.
  void onLogin(const Notification &n) {
    // The stores are copied inside the callback because the order is what matters. Read after the
    // wait, they would look the same whether the session was stored before or after the post.
    ++logins;
    loginObject = n.object;
    loginScreenStillShown = root->presentedViewController() != nullptr;
    recordAtLogin = SessionStore::userInfoRecord();
    credentialsAtLogin = SessionStore::savedCredentials();
  }

  std::shared_ptr<VirtualClock> clock;
  TestHost host;
  std::unique_ptr<ui::Window> window;
  ui::ViewController *root = nullptr;
  QPointer<LoginViewController_> login;
  QObject observer;
  int logins = 0;
  QObject *loginObject = nullptr;
  // Starts as true, so the check that the screen had closed can pass only if "login" really
  // arrived.
  bool loginScreenStillShown = true;
  QVariantMap recordAtLogin, credentialsAtLogin;
};

TEST_F(LoginScreenTest, LayoutAndFieldsFilledFromTheSavedLogin) {
  // Must come before the screen opens, as the fields are filled from the store at that time. The
  // second half of the test therefore opens a new screen after clearing.
  SessionStore::setSavedCredentials(kLoginScreenPhone, kLoginScreenPassword);
  openLoginScreen();
  EXPECT_EQ(login->numberText()->text(), kLoginScreenPhone);
  EXPECT_EQ(login->PWDText()->text(), kLoginScreenPassword);
  EXPECT_EQ(login->PWDText()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(login->numberText()->placeholderText(), QStringLiteral("请输入手机号"));
  EXPECT_EQ(login->PWDText()->placeholderText(), QStringLiteral("请输入密码"));
  EXPECT_EQ(login->loginButton()->text(), QStringLiteral("登录"));
  // The frames follow the screen width, with fractions cut off. At 375 points the button starts at
  // int(187.5 - 90) = 97 and the phone field is 270 wide.
  const double W = ui::Screen::width();
  EXPECT_EQ(login->loginButton()->geometry(), QRect(int(W / 2 - 90), 335, 180, 30));
  EXPECT_EQ(login->numberText()->geometry(), QRect(90, 230, int(W - 105), 30));
  EXPECT_EQ(login->registButton()->text(), QStringLiteral("还没有帐号？快来注册吧"));
  EXPECT_EQ(login->findPassWordButton()->text(), QStringLiteral("找回密码"));

  // After log-off the saved login is an empty dictionary: both fields stay empty.
  SessionStore::clearSavedCredentials();
  openLoginScreen();
  EXPECT_TRUE(login->numberText()->text().isEmpty());
  EXPECT_TRUE(login->PWDText()->text().isEmpty());
}

TEST_F(LoginScreenTest, ScreenIsDrawnWithTheLogoAndTheGreenLoginButton) {
  SessionStore::setSavedCredentials(kLoginScreenPhone, kLoginScreenPassword);
  openLoginScreen();
  const QImage img = window->grab().toImage();
  ASSERT_FALSE(img.isNull());
  // Counts the pixels that are clearly green. QRect's bottom and right are the last row and column
  // inside the rectangle, hence the "<=" in both loops.
  auto greenInk = [&](const QRect &r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor c = img.pixelColor(x, y);
        n += c.green() > 150 && c.red() < 60 && c.blue() < 90;
      }
    return n;
  };
  const int W = int(ui::Screen::width());
  // The picture is of the whole window, while the expected frames are measured inside the login
  // view, so they are shifted by the view's place in the window.
  const QPoint origin = login->view()->mapTo(window.get(), QPoint(0, 0));
  // The square has 14400 pixels, so about one in seven must be green. That leaves room for the
  // logo's other colours and its background.
  EXPECT_GT(greenInk(QRect(origin + QPoint(W / 2 - 60, 40), QSize(120, 120))), 2000);  // the logo
  // The button has 180 x 30 = 5400 pixels. More than half must be green, and the rest is left for
  // the white space and smooth edges of the caption.
  EXPECT_GT(greenInk(QRect(origin + QPoint(W / 2 - 90, 335), QSize(180, 30))), 3000);  // the login button
  Screenshots::keep(img, "login.png");
}

TEST_F(LoginScreenTest, PhoneAndPasswordChecksComeBeforeAnythingIsStoredOrSent) {
  struct Case {
    const char *name;
    QString phone, password;
    QString alertTitle, alertMessage;  // empty: passes the checks
  };
  // The phone check looks at the length and the first character alone, so "1abcdefghij" passes.
  // The button sets a lower limit of six for the password but no upper limit at 18, unlike the
  // Return key, which refuses 19 characters.
  const Case cases[] = {
      {"first digit not 1", "23600136001", kLoginScreenPassword, "温馨提示", "手机号码有误"},
      {"10 characters", "1360013600", kLoginScreenPassword, "温馨提示", "手机号码有误"},
      {"12 characters", "136001360011", kLoginScreenPassword, "温馨提示", "手机号码有误"},
      {"empty phone", "", kLoginScreenPassword, "温馨提示", "手机号码有误"},
      {"5-character password", kLoginScreenPhone, "12345", "提示", "请输入六位或以上的密码"},
      {"letters in the phone pass", "1abcdefghij", "123456", "", ""},
      {"19-character password passes", kLoginScreenPhone, "1234567890123456789", "", ""},
  };
  // Input that passes the checks is answered with -7, which ends in an alert. That alert is the
  // sign that the reply has been handled.
  scriptReply(QVariantMap{{"Result", -7}});
  int expectedRequests = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Values stored by an earlier case would hide whether this one stored anything, and both
    // places count: the phone is in the preferences, the password in the secure store.
    Preferences::standard().clear();
    SecureStore::removeSecret("pw");
    openLoginScreen();
    typeAndTap(c.phone, c.password);
    if (c.alertMessage.isEmpty()) {
      // The host's count is not reset between cases, so the expected number grows: 1 after the
      // phone with letters, 2 after the long password.
      ++expectedRequests;
      ASSERT_TRUE(host.waitForRequests(expectedRequests));
      EXPECT_EQ(host.requests().last().form("UserName"), c.phone);
      EXPECT_EQ(stored("tempPhone").toString(), c.phone);
      // Without this wait, the reply could arrive after the next case has opened its own screen.
      ASSERT_TRUE(TestSupport::waitUntil([&] { return !ShownAlerts::messages().isEmpty(); }));
      continue;
    }
    // No waiting here: a refusal has to be on screen by the time the click returns.
    const QList<ui::AlertView *> alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->title(), c.alertTitle);
    EXPECT_EQ(alerts[0]->message(), c.alertMessage);
    // The two titles come with different buttons: "提示" has "OK" and "温馨提示" has "好的". The
    // comparison is with the whole title, so the longer one does not match.
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), c.alertTitle == "提示" ? QStringLiteral("OK") : QStringLiteral("好的"));
    EXPECT_FALSE(stored("tempPhone").isValid());
    EXPECT_FALSE(SecureStore::hasSecret("pw"));
    EXPECT_TRUE(hudCaptions().isEmpty());
  }
  // Lets a request that a refused case might have sent reach the host before the exact count is
  // checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(host.requestCount(), expectedRequests);
}

TEST_F(LoginScreenTest, RequestCarriesThePasswordCodedWithTheSessionKey) {
  // The reply is held back so that the HUD and the stored values can be looked at while the
  // request is still under way. It goes out at host.release().
  host.on("/Account/App_Login1", {.body = R"({"Result":-7})", .hold = true});
  openLoginScreen();
  typeAndTap(kLoginScreenPhone, kLoginScreenPassword);
  EXPECT_EQ(hudCaptions(), QStringList{QStringLiteral("正在登录中")});
  ASSERT_TRUE(host.waitForRequests(1));
  const TestHost::Request req = host.requests()[0];
  EXPECT_EQ(req.method, QStringLiteral("POST"));
  EXPECT_EQ(req.path, QStringLiteral("/Account/App_Login1"));
  EXPECT_EQ(req.form("UserName"), kLoginScreenPhone);
  EXPECT_EQ(req.form("RememberMe"), QStringLiteral("false"));

  // The host rebuilds the key from the identity headers and reads phone + password.
  EXPECT_EQ(req.header("pu"), kLoginScreenPhone);
  const QString cct = req.header("cct");
  // "at" is derived from "bt": with a "bt" of 5 the header would be 13. Both travel with the
  // request, but the key needs "bt" alone.
  const int bt = req.header("bt").toInt();
  EXPECT_EQ(cct.size(), 20);
  EXPECT_EQ(req.header("at").toInt(), bt + 8);
  EXPECT_EQ(req.header("pl"), QString::number(kLoginScreenPassword.size()));
  const QString key = Util::sessionKey(kLoginScreenPhone, cct, bt);
  // Sixteen characters make an AES-128 key. The test stops here if the size is wrong, since
  // decoding with such a key would say nothing about the password.
  ASSERT_EQ(key.size(), 16);
  // The decoded text is the phone directly followed by the password, here 22 characters. The "pl"
  // header, 11, gives the length of the password part.
  EXPECT_EQ(SecurityUtil::decryptAESData(req.form("Password"), key, Util::reversed(key)), kLoginScreenPhone + kLoginScreenPassword);

  // The tap stored the same pieces before sending; the password only in the secure store.
  EXPECT_EQ(stored("tempPhone").toString(), kLoginScreenPhone);
  EXPECT_EQ(stored("cct").toString(), cct);
  EXPECT_EQ(stored("bt").toString(), req.header("bt"));
  EXPECT_EQ(stored("at").toString(), req.header("at"));
  EXPECT_EQ(SecureStore::secret("pw"), kLoginScreenPassword);
  // Looks for the password under the same name in the preferences, where it must not be.
  EXPECT_FALSE(stored("pw").isValid());

  host.release();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !ShownAlerts::messages().isEmpty(); }));
  EXPECT_TRUE(hudCaptions().isEmpty());
}

TEST_F(LoginScreenTest, EachReplyCodeShowsItsAlertAndOpensItsStep) {
  struct Case {
    const char *name;
    TestHost::Reply reply;
    QString alert;
    int openedStep;  // -1: profile completion does not open
  };
  // Text and number count alike, as the two -8 rows show. A "Result" that is absent, null or not
  // known gives the unknown error. An empty object differs from an object without "Result": like a
  // 500, a list or broken JSON, it counts as a lost connection.
  const Case cases[] = {
      {"-44", {.body = R"({"Result":-44})"}, "非法登录", -1},
      {"-9", {.body = R"({"Result":-9})"}, "用户未激活！请激活", 0},
      {"-8", {.body = R"({"Result":-8})"}, "用户资料不完善！请完善", 0},
      {"-8 as text", {.body = R"({"Result":"-8"})"}, "用户资料不完善！请完善", 0},
      {"-7", {.body = R"({"Result":-7})"}, "用户不存在或密码错误！请重试", -1},
      {"-16", {.body = R"({"Result":-16})"}, "用户身份信息未验证！请验证", 1},
      {"-17", {.body = R"({"Result":-17})"}, "用户身份信息未验证！请验证", 1},
      {"-1", {.body = R"({"Result":-1})"}, "空参数", -1},
      {"-45", {.body = R"({"Result":-45})"}, "登录尝试过于频繁，请稍后再试", -1},
      {"-6", {.body = R"({"Result":-6})"}, "未知错误", -1},
      {"-2", {.body = R"({"Result":-2})"}, "未知错误", -1},
      {"0", {.body = R"({"Result":0})"}, "未知错误", -1},
      {"2", {.body = R"({"Result":2})"}, "未知错误", -1},
      {"no Result", {.body = R"({"Message":"x"})"}, "未知错误", -1},
      {"null Result", {.body = R"({"Result":null})"}, "未知错误", -1},
      {"server error", {.status = 500, .body = ""}, "与服务器断开连接", -1},
      {"empty object", {.body = "{}"}, "与服务器断开连接", -1},
      {"not JSON", {.body = "<html>busy</html>"}, "与服务器断开连接", -1},
      {"a list", {.body = "[1,2]"}, "与服务器断开连接", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    host.on("/Account/App_Login1", c.reply);
    openLoginScreen();
    typeAndTap(kLoginScreenPhone, kLoginScreenPassword);
    // An alert comes with each row, so one wait serves all the cases. The list is then compared
    // whole, which also catches a second alert.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !ShownAlerts::messages().isEmpty(); }));
    EXPECT_EQ(ShownAlerts::messages(), QStringList{c.alert});
    EXPECT_TRUE(hudCaptions().isEmpty());
    AddMessage_1ViewController *opened = openedProfileCompletion();
    if (c.openedStep < 0) {
      // Asks for any presented screen, since the helper above would also return null for one of
      // another type.
      EXPECT_EQ(login->presentedViewController(), nullptr);
    } else {
      ASSERT_NE(opened, nullptr);
      EXPECT_EQ(opened->step(), c.openedStep);
      // The opened step gets the phone and password as typed; no record came with these replies to
      // take them from.
      EXPECT_EQ(opened->number(), kLoginScreenPhone);
      EXPECT_EQ(opened->pwd(), kLoginScreenPassword);
    }
    // The login screen stays, and so do the values stored at the tap.
    EXPECT_EQ(root->presentedViewController(), login.data());
    EXPECT_EQ(stored("tempPhone").toString(), kLoginScreenPhone);
    EXPECT_EQ(SecureStore::secret("pw"), kLoginScreenPassword);
    EXPECT_FALSE(stored("userInfo").isValid());
    EXPECT_FALSE(stored("lastCount").isValid());
    // The counter is not reset in this loop, so a "login" posted by an earlier case would show up
    // here too.
    EXPECT_EQ(logins, 0);
  }
}

TEST_F(LoginScreenTest, SuccessClosesTheScreenThenStoresTheSessionAndPostsLogin) {
  struct Case {
    const char *name;
    bool alreadySignedIn;
  };
  const Case cases[] = {{"fresh messaging account", false}, {"messaging says already logged in", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Preferences::standard().clear();
    // Both cases expect exactly one "login", so the count starts again for each.
    logins = 0;
    chat().signOut(false);
    if (c.alreadySignedIn) {
      // Neither call below takes a token as an argument, so it is put under "token" before they
      // run.
      Preferences::standard().setObject("token", imseed::mintToken(*standin, kMember));
      bool done = false;
      // Sign-in starts only once registration has answered, and the answer itself is ignored, so
      // an account that already exists does not stop the set-up.
      chat().registerAccount(kMember, QString::fromUtf8(BuildConfig::kImPassword), [&](auto, auto, auto) {
        chat().signIn(kMember, QString::fromUtf8(BuildConfig::kImPassword), [&](auto, auto) { done = true; });
      });
      ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));
      ASSERT_TRUE(chat().isLoggedIn());
    }
    // A null one level down, to show how deep the clean-up of nulls goes: it must still be null in
    // the stored record, while the null "sCode" beside it becomes an empty string.
    const QVariantMap nested{{"inner", Value::null()}};
    scriptCodedReply(QVariantMap{{"cruID", kMember},
                                 {"sName", "赵敏"},
                                 {"isOver", 1},
                                 {"yl2", "Upload/Head/9100421.jpg"},
                                 {"sCode", Value::null()},
                                 {"extra", nested},
                                 {"isCodeSearch", "1"},
                                 {"isFaceSearch", "0"},
                                 {"isNewMsgAlert", "1"},
                                 {"isPhoneSearch", Value::null()},
                                 {"isShowCredit", "1"},
                                 {"isPeopleNearby", "0"}});
    QObject *screen = openLoginScreen();
    typeAndTap(kLoginScreenPhone, kLoginScreenPassword);
    // An alert ends the wait as well, so a failed sign-in shows its text at once instead of
    // running out the time.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return logins > 0 || !ShownAlerts::messages().isEmpty(); }, 10000));
    EXPECT_TRUE(ShownAlerts::messages().isEmpty());
    ASSERT_EQ(logins, 1);

    // "login" comes once the screen has closed and the session is stored.
    EXPECT_FALSE(loginScreenStillShown);
    // The pointer serves only as an address to compare. The screen has closed by now and may be
    // deleted, so it must not be used for anything else.
    EXPECT_EQ(loginObject, screen);
    EXPECT_EQ(recordAtLogin.value("cruID").toString(), kMember);
    // The picture path from the reply is not kept: "yl2" is stored as an empty string although the
    // host sent "Upload/Head/9100421.jpg".
    EXPECT_EQ(recordAtLogin.value("yl2"), QVariant(QString("")));
    EXPECT_EQ(recordAtLogin.value("sCode"), QVariant(QString("")));
    EXPECT_TRUE(Value::isNull(recordAtLogin.value("extra").toMap().value("inner")));
    EXPECT_EQ(credentialsAtLogin.value("username").toString(), kLoginScreenPhone);
    EXPECT_EQ(credentialsAtLogin.value("password").toString(), kLoginScreenPassword);
    // The saved password never sits in the preferences file.
    EXPECT_FALSE(stored("lastCount").toMap().contains("password"));

    // The six search and privacy settings under their stored names, in the order of the record's
    // fields from "isCodeSearch" to "isPeopleNearby". The null "isPhoneSearch" arrives under
    // "sousuo" as an empty string.
    const QPair<const char *, QVariant> flags[] = {{"sousuo_code", "1"}, {"shibie", "0"}, {"tongzhi", "1"},
                                                   {"sousuo", QString("")}, {"chakan", "1"}, {"YS", "0"}};
    for (const auto &[key, value] : flags) EXPECT_EQ(stored(key), value) << key;
    EXPECT_EQ(stored(kMember + "_isOver").toString(), QStringLiteral("1"));
    EXPECT_TRUE(LoginManager::sharedManager()->isOver());
    EXPECT_TRUE(chat().isLoggedIn());
    EXPECT_EQ(chat().currentLogin().value("username").toString(), kMember);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(hudCaptions().isEmpty());
  }
}

TEST_F(LoginScreenTest, ProfileFlagIsStoredBeforeTheMessagingSignInThatFails) {
  struct Case {
    const char *name;
    QVariant isOver;
    const char *flag;
  };
  // Only 1 and "1" set the flag. Any other value, a null or a field that is absent gives "0", so
  // "2" is not taken as true.
  const Case cases[] = {
      {"number 1", 1, "1"}, {"text 1", "1", "1"}, {"number 0", 0, "0"},
      {"missing", QVariant(), "0"}, {"text 2", "2", "0"}, {"null", Value::null(), "0"},
  };
  // Nobody answers on the messaging port: the sign-in fails.
  TestHost closedPort;
  // A host is opened just to be given a free port and is then stopped. The number is real, but
  // nothing listens there any more.
  const int deadPort = closedPort.port();
  closedPort.stop();
  SessionTestState::useMessagingPort(deadPort);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Preferences::standard().clear();
    // Starts the manager at the opposite of the expected value, so the check below passes only if
    // this sign-in really set it.
    LoginManager::sharedManager()->setIsOver(!QString(c.flag).startsWith('1'));
    QVariantMap record{{"cruID", kMember}, {"sName", "赵敏"}};
    // An invalid QVariant means the field is left out of the record. That is not the same as
    // Value::null(), which is sent as a JSON null.
    if (c.isOver.isValid()) record.insert("isOver", c.isOver);
    scriptCodedReply(record);
    openLoginScreen();
    typeAndTap(kLoginScreenPhone, kLoginScreenPassword);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !ShownAlerts::messages().isEmpty(); }, 10000));
    EXPECT_EQ(ShownAlerts::messages(), QStringList{QStringLiteral("登录失败")});
    // The messaging sign-in has failed by now, so finding the flag shows that it was stored before
    // that step and is not taken back.
    EXPECT_EQ(stored(kMember + "_isOver").toString(), QString(c.flag));
    EXPECT_EQ(LoginManager::sharedManager()->isOver(), QString(c.flag) == "1");
    // Nothing of the session is kept; the screen stays with its fields.
    EXPECT_FALSE(stored("userInfo").isValid());
    EXPECT_FALSE(stored("lastCount").isValid());
    EXPECT_FALSE(stored("sousuo_code").isValid());
    EXPECT_EQ(root->presentedViewController(), login.data());
    EXPECT_EQ(login->numberText()->text(), kLoginScreenPhone);
    EXPECT_TRUE(hudCaptions().isEmpty());
    EXPECT_EQ(logins, 0);
  }
}

TEST_F(LoginScreenTest, DataThatDoesNotDecodeLeavesTheScreenSilently) {
  // Three ways to have no usable record: text that cannot be decoded, a null and no "Data" at all.
  // The reply headers are well formed, so the data alone is at fault.
  const QVariantMap replies[] = {
      {{"Result", 1}, {"Data", "not base64 at all"}},
      {{"Result", 1}, {"Data", Value::null()}},
      {{"Result", 1}},
  };
  for (const QVariantMap &body : replies) {
    scriptReply(body, {{"cct", "-6140372958812345678"}, {"bt", "5"}});
    // The host counts on across the cases, so each one waits for one request more than it found.
    const int before = host.requestCount();
    openLoginScreen();
    typeAndTap(kLoginScreenPhone, kLoginScreenPassword);
    ASSERT_TRUE(host.waitForRequests(before + 1));
    // The HUD went up at the tap, so its going away is the sign that the reply was handled. Only
    // after that does the absence of an alert mean anything.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return hudCaptions().isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ShownAlerts::messages().isEmpty());
    EXPECT_EQ(root->presentedViewController(), login.data());
    EXPECT_FALSE(stored(kMember + "_isOver").isValid());
    EXPECT_FALSE(chat().isLoggedIn());
  }
}

TEST_F(LoginScreenTest, RegistrationHandoffFillsTheFieldsOrOpensProfileCompletion) {
  struct Case {
    const char *name;
    QVariantMap handoff;
    int openedStep;  // -1: the fields are filled instead
  };
  // "show" decides: "0" fills the fields, 1 opens profile completion at the given "step". Both
  // values may be text or numbers, as the last row shows.
  const Case cases[] = {
      {"registered already", {{"show", "0"}, {"step", "0"}, {"number", kLoginScreenPhone}, {"pwd", kLoginScreenPassword}}, -1},
      {"new member", {{"show", "1"}, {"step", "0"}, {"number", kLoginScreenPhone}, {"pwd", kLoginScreenPassword}}, 0},
      {"numbers, step 2", {{"show", 1}, {"step", 2}, {"number", kLoginScreenPhone}, {"pwd", kLoginScreenPassword}}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The member who signed in before.
    SessionStore::setSavedCredentials(QStringLiteral("13900000001"), QStringLiteral("jiumima01"));
    openLoginScreen();
    // The results are checked right after the post, without a wait, so the screen has to act on
    // the handoff before the call returns.
    NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("shouldControllerWithObject"),
                                                             QVariant(c.handoff));
    AddMessage_1ViewController *opened = openedProfileCompletion();
    if (c.openedStep < 0) {
      EXPECT_EQ(opened, nullptr);
      EXPECT_EQ(login->numberText()->text(), kLoginScreenPhone);
      EXPECT_EQ(login->PWDText()->text(), kLoginScreenPassword);
    } else {
      // The new member's phone replaces the previous member's, on the
      // screen and for the next login screen.
      EXPECT_EQ(login->numberText()->text(), kLoginScreenPhone);
      EXPECT_EQ(SessionStore::savedCredentials().value("username").toString(), kLoginScreenPhone);
      EXPECT_EQ(SessionStore::savedCredentials().value("password").toString(), kLoginScreenPassword);
      ASSERT_NE(opened, nullptr);
      EXPECT_EQ(opened->step(), c.openedStep);
      EXPECT_EQ(opened->number(), kLoginScreenPhone);
      EXPECT_EQ(opened->pwd(), kLoginScreenPassword);
    }
    // The handoff never signs in by itself.
    QCoreApplication::processEvents();
    EXPECT_EQ(host.requestCount(), 0);
  }
}

TEST_F(LoginScreenTest, RegisterAndFindPasswordButtonsOpenTheirScreens) {
  openLoginScreen();
  QTest::mouseClick(login->registButton(), Qt::LeftButton);
  EXPECT_NE(qobject_cast<RegistViewController *>(login->presentedViewController()), nullptr);
  // The first screen has to go, or the second check would still find it in
  // presentedViewController.
  login->dismissViewController(false);
  QTest::mouseClick(login->findPassWordButton(), Qt::LeftButton);
  EXPECT_NE(qobject_cast<FindPassWordViewController *>(login->presentedViewController()), nullptr);
}

TEST_F(LoginScreenTest, ReturnKeyMovesOnOrSignsInOnlyForWellFormedInput) {
  struct Case {
    const char *name;
    bool onPassword;
    QString text;
    bool passwordFocused;
    bool sent;
  };
  // Return on a good phone moves to the password, and on a bad one just ends editing. Return on
  // the password signs in for 6 to 18 characters, with both limits tested from each side.
  const Case cases[] = {
      {"phone of 11 starting with 1", false, kLoginScreenPhone, true, false},
      {"phone of 10", false, "1360013600", false, false},
      {"phone starting with 2", false, "23600136001", false, false},
      {"password of 6", true, "123456", false, true},
      {"password of 18", true, "123456789012345678", false, true},
      {"password of 5", true, "12345", false, false},
      {"password of 19", true, "1234567890123456789", false, false},
  };
  scriptReply(QVariantMap{{"Result", -7}});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Preferences::standard().clear();
    openLoginScreen();
    // Gives the password rows a valid phone, so that the password alone decides. The phone rows
    // replace it below.
    type(login->numberText(), kLoginScreenPhone);
    QLineEdit *field = c.onPassword ? login->PWDText() : login->numberText();
    field->setFocus();
    type(field, c.text);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(login->PWDText()->hasFocus(), c.passwordFocused);
    // "tempPhone" is stored at the start of a sign-in, before the request goes out, so with the
    // preferences cleared above it tells at once whether Return began one.
    EXPECT_EQ(stored("tempPhone").isValid(), c.sent);
    if (c.sent) ASSERT_TRUE(TestSupport::waitUntil([&] { return !ShownAlerts::messages().isEmpty(); }));
  }
}

TEST_F(LoginScreenTest, ViewMovesUpWhileEditingOnlyOnA320PointScreen) {
  struct Case {
    double width;
    int lift;
  };
  for (const Case c : {Case{320, 50}, Case{375, 0}}) {
    SCOPED_TRACE(c.width);
    // Set before the screen opens, and the window is resized to match, so that the new screen is
    // built for this width.
    ui::Screen::setWidth(c.width);
    window->resize(int(c.width), window->height());
    QCoreApplication::processEvents();
    openLoginScreen();
    QWidget *v = login->view();
    const int rest = v->y();
    login->numberText()->setFocus();
    // Moves the virtual clock past the animation, so the end position can be read without real
    // waiting.
    clock->advance(0.5);
    EXPECT_EQ(v->y(), rest - c.lift);
    // From one field to the other the moves net out.
    login->PWDText()->setFocus();
    clock->advance(0.5);
    EXPECT_EQ(v->y(), rest - c.lift);
    // A touch on the screen ends editing and brings the view back.
    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(10, 400));
    EXPECT_FALSE(login->PWDText()->hasFocus());
    clock->advance(0.5);
    EXPECT_EQ(v->y(), rest);
  }
}

TEST_F(LoginScreenTest, AFieldDestroyedWhileEditedIsNoLongerTreatedAsAField) {
  openLoginScreen();
  login->numberText()->setFocus();
  ASSERT_TRUE(login->numberText()->hasFocus());
  QWidget *v = login->view();
  const int rest = v->y();
  // It loses the focus on its way out; the screen must not cast it to a line edit then.
  delete login->numberText();
  clock->advance(0.5);
  // The accessor must give null for the deleted field rather than a stale address.
  EXPECT_EQ(login->numberText(), nullptr);
  EXPECT_EQ(v->y(), rest);
  login->PWDText()->setFocus();
  EXPECT_TRUE(login->PWDText()->hasFocus());
}

// A messaging host that refuses every sign-in with one code.
class CodeRefusingImHost {
 public:
  explicit CodeRefusingImHost(const QString &code) : server_("refusing", QWebSocketServer::NonSecureMode) {
    // Port 0 lets the system choose a free one, which port() then reports. Hosts in successive
    // cases therefore do not compete for a fixed number.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QWebSocketServer::newConnection, [this, code] {
      // The socket is a child of the server, so it needs no delete of its own and goes away with
      // the host.
      QWebSocket *socket = server_.nextPendingConnection();
      QObject::connect(socket, &QWebSocket::textMessageReceived, [socket, code](const QString &text) {
        const QJsonObject request = QJsonDocument::fromJson(text.toUtf8()).object();
        // The answer repeats the request's "seq", which ties it to that request. The operation is
        // not looked at, so a registration is refused with the same code as a sign-in.
        const QJsonObject answer{{"op", "reply"}, {"seq", request.value("seq")}, {"ok", false}, {"code", code}};
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
      });
    });
  }
  quint16 port() const { return server_.serverPort(); }

 private:
  QWebSocketServer server_;
};

// The alert says why where the messaging host said why, and the plain text otherwise.
TEST_F(LoginScreenTest, AMessagingRefusalShowsTheHostsReason) {
  // Two codes have a reason of their own, added after the plain text. "serverError" has none to
  // show, so the alert stays at "登录失败".
  const QPair<const char *, const char *> cases[] = {
      {"tooManyAttempts", "登录失败：登录尝试过于频繁，请稍后再试"},
      {"badToken", "登录失败：登录已失效，请重新登录"},
      {"serverError", "登录失败"},
  };
  for (const auto &[code, alert] : cases) {
    SCOPED_TRACE(code);
    Preferences::standard().clear();
    // Lives for one pass of the loop, so each case has its own host and the port must be set again
    // before the tap.
    CodeRefusingImHost refusing{QString::fromLatin1(code)};
    SessionTestState::useMessagingPort(refusing.port());
    scriptCodedReply(QVariantMap{{"cruID", kMember}, {"sName", "赵敏"}, {"isOver", 1}});
    openLoginScreen();
    typeAndTap(kLoginScreenPhone, kLoginScreenPassword);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !ShownAlerts::messages().isEmpty(); }, 10000));
    EXPECT_EQ(ShownAlerts::messages(), QStringList{QString::fromUtf8(alert)});
    EXPECT_EQ(root->presentedViewController(), login.data());
    EXPECT_EQ(logins, 0);
  }
}

// Its own stand-in, whose messaging port holds two links from a block.
class LoginScreenAtAFullPortTest : public LoginScreenTest {};

// Two other accounts' signed-in links hold all the places of the member's
// block: the host cannot take his sign-in now, and the login screen says the
// host is busy. Before, the host closed his link without a word and the
// screen said only "登录失败", as for a network gone.
TEST_F(LoginScreenAtAFullPortTest, ASignInTheHostCannotHoldNowSaysTheHostIsBusy) {
  ImHubGate::Bounds bounds;
  // The total stays well above the two links opened below, so it is the limit per block that turns
  // the member away.
  bounds.total = 8;
  bounds.perBlock = 2;
  standin->hub().setConnectionBounds(bounds);
  // Keeps the links open until the test ends. A RawPeer destroyed earlier would give its place
  // back and let the member in.
  std::vector<std::unique_ptr<RawPeer>> holders;
  for (const QString &account : {QStringLiteral("9100431"), QStringLiteral("9100432")}) {
    ASSERT_EQ(standin->accounts().registerAccount(account, kImPw), ImAccountBook::Result::Ok);
    holders.push_back(std::make_unique<RawPeer>(standin->wsPort()));
    ASSERT_TRUE(holders.back()->login(account, kImPw, imseed::mintToken(*standin, account)).value("ok").toBool());
  }
  scriptCodedReply(QVariantMap{{"cruID", kMember}, {"sName", "赵敏"}, {"isOver", 1}});
  openLoginScreen();
  typeAndTap(kLoginScreenPhone, kLoginScreenPassword);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !ShownAlerts::messages().isEmpty(); }, 10000)) << "the alert";
  EXPECT_EQ(ShownAlerts::messages(), QStringList{QStringLiteral("登录失败：服务器繁忙，请稍后再试")});
  EXPECT_EQ(root->presentedViewController(), login.data());
  EXPECT_EQ(logins, 0);
}

// Its own stand-in: a stranger's guesses in the member's name, then the member.
class LoginScreenAfterStrangerTest : public LoginScreenTest {};

TEST_F(LoginScreenAfterStrangerTest, AStrangersGuessesInTheMembersNameLeaveHisSignInWorking) {
  RawPeer stranger(standin->wsPort());
  // The password is the right one and the token is made up, so the token is what fails. Twice the
  // allowed number of failures is sent, and the next line makes sure that the stranger is by then
  // really shut out.
  for (int i = 0; i < 2 * ImHub::kMaxFailedSignIns; ++i) stranger.login(kMember, kImPw, "made-up");
  ASSERT_EQ(stranger.login(kMember, kImPw, "made-up").value("code").toString(), "tooManyAttempts");
  scriptCodedReply(QVariantMap{{"cruID", kMember}, {"sName", "赵敏"}, {"isOver", 1}});
  openLoginScreen();
  typeAndTap(kLoginScreenPhone, kLoginScreenPassword);
  // The member signs in over a link of his own with a minted token, so the refusals earned on the
  // stranger's link must not count against him.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return logins == 1 || !ShownAlerts::messages().isEmpty(); }, 10000));
  EXPECT_TRUE(ShownAlerts::messages().isEmpty()) << ShownAlerts::messages().join(" ").toStdString();
  EXPECT_EQ(logins, 1);
  EXPECT_TRUE(chat().isLoggedIn());
}

}  // namespace
