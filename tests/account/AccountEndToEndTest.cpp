// The whole account flow against the in-process stand-in hosts, through the
// screens a member taps: register from the login screen, complete the
// profile in its three steps, log in, log off, then start again and be
// signed in silently from the saved login; and the login screen's words when
// strangers guessed the member's password.
#include <gtest/gtest.h>
#include "AccountTestKit.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "AddMessage_1ViewController.h"
#include "AccountRoutes.h"
#include "AlertController.h"
#include "AlertView.h"
#include "BuildConfig.h"
#include "CameraPicker.h"
#include "Clock.h"
#include "FindPassWordViewController.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "LoginManager.h"
#include "LoginManagerTestSeam.h"
#include "LoginViewController_.h"
#include "NotificationCenter.h"
#include "Preferences.h"
#include "RegistViewController.h"
#include "SecurityUtil.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "SharedClientReset.h"
#include "ShownAlerts.h"
#include "Standin.h"
#include "StandinLogin.h"
#include "TestSupport.h"
#include "Value.h"
#include "Window.h"

namespace {

const QString kAccountEndToEndPhone = QStringLiteral("13712345609");
const QString kAccountEndToEndPassword = QStringLiteral("newmember66");
const QString kName = QStringLiteral("周芷若");
const QString kIdNumber = QStringLiteral("11010519491231002X");


class AccountEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = SessionTestState::begin();
    TestSupport::resetSharedClient();
    standin = std::make_unique<Standin>(state.path());
    ASSERT_TRUE(standin->start());
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort()));
    ImClient::shared().startWithKey(QString::fromUtf8(BuildConfig::kImAppKey),
                                    QString::fromUtf8(BuildConfig::kImPushCert));
    SessionTestState::useMessagingPort(standin->wsPort());
    chat().signOut(false);
    chat().setAutoLoginEnabled(false);
    CameraPicker::setCameraAvailableOverride(true);
    for (const char *name : {"login", "failLogin", "userDidLogOff"})
      NotificationCenter::defaultCenter().addObserver(&observer, name,
                                                      [this](const Notification &n) { posted << n.name; });
    window = std::make_unique<ui::Window>();
    root = new ui::ViewController;
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }

  void TearDown() override {
    NotificationCenter::defaultCenter().removeObserver(&observer);
    ShownAlerts::dismissAll();
    if (root->presentedViewController()) root->dismissViewController(false);
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    chat().setAutoLoginEnabled(false);
    chat().signOut(false);
    CameraPicker::setCameraAvailableOverride(std::nullopt);
    CameraPicker::setPictureSource(QString());
    SessionTestState::end();
    standin->stop();
  }
  [[nodiscard]] static bool wait(const std::function<bool()> &pred) { return TestSupport::waitUntil(pred, 10000); }
  static void type(QLineEdit *field, const QString &text) {
    field->clear();
    // Key events carry Latin keys only; Chinese arrives as the input method commits it.
    bool latin = true;
    for (QChar ch : text) latin = latin && ch.unicode() < 128;
    if (latin) QTest::keyClicks(field, text);
    else field->insert(text);
  }
  static void tap(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
  static ui::AlertController *alertControllerWith(const QString &text) {
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers())
      if (a->message() == text || a->title() == text) return a;
    return nullptr;
  }

  // The login screen as the hub presents it at start and after log-off.
  LoginViewController_ *presentLoginScreen() {
    if (root->presentedViewController()) root->dismissViewController(false);
    auto *login = new LoginViewController_;
    root->presentViewController(login, true);
    return login;
  }

  QTemporaryDir state;
  std::unique_ptr<Standin> standin;
  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<ui::Window> window;
  ui::ViewController *root = nullptr;
  QObject observer;
  QStringList posted;
};

TEST_F(AccountEndToEndTest, RegisterCompleteLogInLogOffAndSignInSilentlyAfterRestart) {
  // ---- Registration, opened from the login screen ----
  QPointer<LoginViewController_> login = presentLoginScreen();
  tap(login->registButton());
  QPointer<RegistViewController> regist = qobject_cast<RegistViewController *>(login->presentedViewController());
  ASSERT_TRUE(regist);
  ASSERT_TRUE(wait([&] { return !regist->yzmBase64().isEmpty(); }));
  // The member reads the captcha from the picture; the stand-in hands it back coded.
  const QString captcha = *SecurityUtil::decodeBase64String(regist->yzmBase64());
  type(regist->numberText(), kAccountEndToEndPhone);
  type(regist->PWDText(), kAccountEndToEndPassword);
  type(regist->RePWDText(), kAccountEndToEndPassword);
  type(regist->YZMText(), captcha);
  tap(regist->rulesTickBox());
  tap(regist->registButton());

  // Registration closes and hands over: profile completion opens at step 0.
  ASSERT_TRUE(wait([&] { return qobject_cast<AddMessage_1ViewController *>(login->presentedViewController()); }));
  EXPECT_TRUE(ShownAlerts::messages().isEmpty());
  QPointer<AddMessage_1ViewController> profile =
      qobject_cast<AddMessage_1ViewController *>(login->presentedViewController());
  EXPECT_EQ(profile->step(), 0);
  EXPECT_EQ(profile->number(), kAccountEndToEndPhone);

  // ---- Step 0: the SMS code ----
  tap(profile->getYZMButton());
  ASSERT_TRUE(wait([&] { return !profile->yzmCode().isEmpty(); }));
  type(profile->YZMText(), profile->yzmCode());
  tap(profile->submitYZMButton());
  ASSERT_TRUE(wait([&] { return alertControllerWith(QStringLiteral("温馨提示")) != nullptr; }));
  ASSERT_TRUE(alertControllerWith(QStringLiteral("温馨提示"))->tapButton(QStringLiteral("好的")));
  clock->advance(0.5);
  ASSERT_EQ(profile->step(), 1);

  // ---- Step 1: name and identity card ----
  type(profile->nameText(), kName);
  type(profile->codeText(), kIdNumber);
  tap(profile->submitNCButton());
  ASSERT_TRUE(wait([&] { return profile->step() == 2 || !ShownAlerts::messages().isEmpty(); }));
  EXPECT_TRUE(ShownAlerts::messages().isEmpty());
  clock->advance(0.5);

  // ---- Step 2: the card photo ----
  profile->takePhoto();
  ui::AlertController *sheet = alertControllerWith(QStringLiteral("拍摄身份证正面照片"));
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->tapButton(QStringLiteral("照相")));
  ASSERT_TRUE(profile->imagePicker());
  // No camera here: the picture source stands in for it and the shutter takes it.
  QImage card(480, 300, QImage::Format_RGB32);
  card.fill(QColor(200, 220, 240));
  const QString cardFile = state.filePath(QStringLiteral("card-photo.png"));
  ASSERT_TRUE(card.save(cardFile));
  CameraPicker::setPictureSource(cardFile);
  tap(qobject_cast<QPushButton *>(profile->imagePicker()->shutterButton()));
  ASSERT_TRUE(wait([&] { return profile->hasPhoto(); }));
  tap(profile->submitImageButton());
  ASSERT_TRUE(wait([&] { return posted.contains(QStringLiteral("userDidLogOff")) || !ShownAlerts::messages().isEmpty(); }));
  ASSERT_TRUE(wait([&] { return posted.contains(QStringLiteral("userDidLogOff")); }));
  EXPECT_EQ(ShownAlerts::messages(), QStringList{QStringLiteral("信息提交成功!")});
  EXPECT_EQ(QDir(state.filePath(QStringLiteral("idcards"))).entryList(QDir::Files).size(), 1);
  ShownAlerts::dismissAll();
  // The login screen is on top again.
  EXPECT_EQ(root->presentedViewController(), login.data());
  EXPECT_EQ(login->presentedViewController(), nullptr);

  // ---- Log in with the completed profile ----
  type(login->numberText(), kAccountEndToEndPhone);
  type(login->PWDText(), kAccountEndToEndPassword);
  tap(login->loginButton());
  ASSERT_TRUE(wait([&] { return posted.contains(QStringLiteral("login")) || !ShownAlerts::messages().isEmpty(); }));
  ASSERT_TRUE(ShownAlerts::messages().isEmpty()) << ShownAlerts::messages().join(",").toStdString();
  EXPECT_EQ(root->presentedViewController(), nullptr);
  const QString member = SessionStore::memberId();
  EXPECT_FALSE(member.isEmpty());
  EXPECT_EQ(SessionStore::userInfoRecord().value("yl2"), QVariant(QString("")));
  EXPECT_EQ(Preferences::standard().objectForKey(member + "_isOver").toString(), QStringLiteral("1"));
  EXPECT_TRUE(LoginManager::sharedManager()->isOver());
  EXPECT_EQ(SessionStore::savedCredentials().value("username").toString(), kAccountEndToEndPhone);
  EXPECT_EQ(chat().currentLogin().value("username").toString(), member);

  // ---- Log off, as the profile settings do ----
  posted.clear();
  SessionStore::clearSavedCredentials();
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("userDidLogOff"));
  chat().signOut(false);
  EXPECT_TRUE(SessionStore::savedCredentials().isEmpty());
  // Nothing is saved any more: the next login screen starts with empty fields.
  login = presentLoginScreen();
  EXPECT_TRUE(login->numberText()->text().isEmpty());
  EXPECT_TRUE(login->PWDText()->text().isEmpty());
  type(login->numberText(), kAccountEndToEndPhone);
  type(login->PWDText(), kAccountEndToEndPassword);
  tap(login->loginButton());
  ASSERT_TRUE(wait([&] { return posted.contains(QStringLiteral("login")) || !ShownAlerts::messages().isEmpty(); }));
  ASSERT_TRUE(ShownAlerts::messages().isEmpty());

  // ---- Start again: a new process signs in silently from the saved login ----
  chat().signOut(false);
  LoginManagerTestSeam::reset();
  posted.clear();
  // The token of the last login stays, as in a new process; the API login replaces it.
  const QString lastToken = Preferences::standard().stringForKey(QStringLiteral("token"));
  ASSERT_FALSE(lastToken.isEmpty());
  const QVariantMap saved = SessionStore::savedCredentials();
  ASSERT_GE(Value::str(saved.value("username")).size(), 8);
  ASSERT_EQ(Value::str(Preferences::standard().objectForKey(SessionStore::kTempPhone)).size(), 11);
  LoginManager *manager = LoginManager::sharedManager();
  EXPECT_TRUE(manager->isOver());  // from the flag the login screen stored
  manager->userLogin();
  ASSERT_TRUE(wait([&] { return !posted.isEmpty(); }));
  EXPECT_EQ(posted, QStringList{QStringLiteral("login")});
  EXPECT_TRUE(manager->isLogin());
  EXPECT_EQ(chat().currentLogin().value("username").toString(), member);
  // The API reply refreshes the record; a later failure would post "failLogin".
  ASSERT_TRUE(wait([&] { return Preferences::standard().stringForKey(QStringLiteral("token")) != lastToken; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(posted, QStringList{QStringLiteral("login")});
  EXPECT_EQ(SessionStore::memberId(), member);
}

TEST_F(AccountEndToEndTest, RecoveryCodeForAnUnknownNumberSaysItIsNotRegistered) {
  struct Case {
    const char *name;
    QString phone;
    QStringList alerts;
  };
  // 张伟 is a seed member; the other number belongs to nobody.
  const Case cases[] = {{"unregistered", QStringLiteral("13699990000"), {QStringLiteral("该帐户未注册")}},
                        {"registered", QStringLiteral("13800138001"), {}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QPointer<LoginViewController_> login = presentLoginScreen();
    tap(login->findPassWordButton());
    auto *recovery = qobject_cast<FindPassWordViewController *>(login->presentedViewController());
    ASSERT_NE(recovery, nullptr);
    type(recovery->numberText(), c.phone);
    tap(recovery->getYZMButton());
    if (c.alerts.isEmpty()) {
      ASSERT_TRUE(wait([&] { return !recovery->yzmCode().isEmpty(); }));
      EXPECT_EQ(recovery->yzmCode().size(), 6);
    } else {
      ASSERT_TRUE(wait([] { return !ShownAlerts::messages().isEmpty(); }));
    }
    EXPECT_EQ(ShownAlerts::messages(), c.alerts);
    ShownAlerts::dismissAll();
    login->dismissViewController(false);
  }
}

}  // namespace

namespace {

// Strangers guessed a member's password before he opens the login screen.
// From another block than his they change nothing for him; where his own
// block (his carrier's, his office's) did the guessing, or many blocks used
// up his phone's guesses and he signs in from a new place, he reads the
// login screen's words for too many attempts; from a place he signed in
// from before he gets in whatever many blocks guessed.
TEST_F(AccountEndToEndTest, StrangersGuessesLeaveTheLoginScreenRight) {
  struct Case {
    const char *name;
    const char *phone, *password;
    const char *signedInFrom;  // before the guesses; nullptr for nowhere
    std::vector<std::string> guessingBlocks;  // ten wrong passwords from each
    const char *alert;  // "" for signed in
  };
  std::vector<std::string> many;
  for (int b = 0; b * AccountRoutes::kMaxWrongPasswords < AccountRoutes::kGuessesPerPhone; ++b)
    many.push_back("127.0." + std::to_string(20 + b) + ".9");
  const char *const tooMany = "登录尝试过于频繁，请稍后再试";
  const Case cases[] = {
      {"another block guessed", "13800138001", "zhangwei123", nullptr, {"127.0.1.9"}, ""},
      {"his own block guessed", "13912345672", "lina888888", nullptr, {"127.0.0.2"}, tooMany},
      {"many blocks guessed, a new place", "15012345673", "wangfang66", nullptr, many, tooMany},
      {"many blocks guessed, his own place", "18612345674", "liuyang2024", "127.0.0.3", many, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString phone = QString::fromLatin1(c.phone);
    if (c.signedInFrom)
      ASSERT_EQ(standinlogin::loginFrom(standin->httpPort(), c.signedInFrom, phone, QString::fromLatin1(c.password)).result, 1);
    for (const std::string &from : c.guessingBlocks)
      for (int i = 0; i < AccountRoutes::kMaxWrongPasswords; ++i)
        ASSERT_EQ(standinlogin::loginFrom(standin->httpPort(), from.c_str(), phone, QStringLiteral("guess%1").arg(i)).result, -7);
    posted.clear();
    LoginViewController_ *login = presentLoginScreen();
    type(login->numberText(), phone);
    type(login->PWDText(), QString::fromLatin1(c.password));
    tap(login->loginButton());
    ASSERT_TRUE(wait([&] { return posted.contains(QStringLiteral("login")) || !ShownAlerts::messages().isEmpty(); }));
    const QString alert = QString::fromUtf8(c.alert);
    EXPECT_EQ(ShownAlerts::messages(), alert.isEmpty() ? QStringList() : QStringList{alert});
    EXPECT_EQ(posted.contains(QStringLiteral("login")), alert.isEmpty());
    ShownAlerts::dismissAll();
    chat().signOut(false);
  }
}

}  // namespace
