/*
 * Drives a sign-in through asynchronous steps that hand over to one another: button or Return key,
 * loginButtonPressed, getDataWithPragma, handleReply, loginHXWithState, loginWithData,
 * handleSignIn and last storeSession. The server's record travels along inside the callbacks,
 * while the typed texts wait in sentPhone_ and sentPassword_ until the end. Callbacks hold the
 * controller through a QPointer, so an answer that comes after it is gone is dropped. The step
 * that runs is shown by one HUD, which each stage takes down or replaces. Focus changes are
 * watched on the side to lift the page while a field is edited.
 */
#include "LoginViewController_.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "AddMessage_1ViewController.h"
#include "AlertView.h"
#include "ApiRequestHandle.h"
#include "Application.h"
#include "FindPassWordViewController.h"
#include "ImageNamed.h"
#include "LoginManager.h"
#include "LoginService.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "OverlayHudAdd.h"
#include "RegistViewController.h"
#include "Screen.h"
#include "SessionStore.h"
#include "UIAlertViewShow.h"
#include "Value.h"
#include "ViewAnimator.h"

namespace {
const QString kLoginPageHandoff = QStringLiteral("shouldControllerWithObject");
// The messaging service's answer to a second sign-in of the same account.
const QString kAlreadyLoggedIn = QStringLiteral("Already logged in.");
constexpr double kLoginPageKeyboardSeconds = 0.5;

QLineEdit *makeField(QWidget *parent, const QRect &frame, const QString &placeholder) {
  auto *field = new QLineEdit(parent);
  field->setGeometry(frame);
  field->setPlaceholderText(placeholder);
  // Rounded-rectangle border.
  field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #c8c8cc; border-radius: 5px; "
                                      "background: white; padding: 0 4px; }"));
  return field;
}

QLabel *makeLabel(QWidget *parent, const QRect &frame, const QString &text) {
  auto *label = new QLabel(text, parent);
  label->setGeometry(frame);
  return label;
}

// The font size is set on the widget and the colours through the style sheet; the sheet names no
// font, so the 12 pixels stay in force.
QPushButton *makeSmallGreyButton(QWidget *parent, const QRect &frame, const QString &title) {
  auto *button = new QPushButton(title, parent);
  button->setGeometry(frame);
  button->setFlat(true);
  QFont font = button->font();
  font.setPixelSize(12);
  button->setFont(font);
  button->setStyleSheet(QStringLiteral("QPushButton { color: rgb(170,170,170); border: none; background: transparent; }"));
  return button;
}
}  // namespace

LoginViewController_::LoginViewController_(QObject *parent) : ui::ViewController(parent) {}

// The HUD is shown without an owner from this screen, and a pending callback does nothing once the
// controller is gone, so a login cut short would leave its HUD standing if it were not hidden
// here.
LoginViewController_::~LoginViewController_() { hideHud(); }

ApiRequestHandle *LoginViewController_::HTTPRequest() {
  if (!httpRequest_) httpRequest_ = new ApiRequestHandle(this);
  return httpRequest_;
}

void LoginViewController_::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  ui::Application::shared().setStatusBarStyle(ui::Application::StatusBarStyle::Default);
  // Has to come before the rest of this method, which installs filters on the fields, connects the
  // login button and fills in the saved texts: all of these are created in this call.
  initializeUserInterface();

  for (QLineEdit *field : {numberText_.data(), PWDText_.data()}) {
    // Only objects this screen filters reach eventFilter, so a later object
    // at a dead field's address cannot be taken for it.
    fieldIds_.append(field);
    field->installEventFilter(this);
    // The field is also the sender, so the captured raw pointer is valid whenever the signal
    // fires; naming this as context drops the connection when the controller goes.
    connect(field, &QLineEdit::returnPressed, this, [this, field] { textFieldShouldReturn(field); });
  }
  connect(loginButton_, &QPushButton::clicked, this, &LoginViewController_::loginButtonPressed);
  // Lets eventFilter see a mouse release on the bare page, which ends the editing.
  view()->installEventFilter(this);

  NotificationCenter::defaultCenter().addObserver(
      this, kLoginPageHandoff, [this](const Notification &n) { shouldControllerWithObject(n.objectValue); });

  const QVariantMap saved = SessionStore::savedCredentials();
  const QVariant username = saved.value(QStringLiteral("username"));
  const QVariant password = saved.value(QStringLiteral("password"));
  // A missing entry or one that is not a string leaves the field empty, with its placeholder
  // showing.
  if (Value::isString(username)) numberText_->setText(username.toString());
  if (Value::isString(password)) PWDText_->setText(password.toString());
}

// Creates the controls with empty rectangles; they have no usable place until
// viewDidLayoutSubviews has run. The two small buttons are connected here, the login button in
// viewDidLoad.
void LoginViewController_::initializeUserInterface() {
  QWidget *v = view();
  // A child widget does not paint its palette's window colour by itself; without this flag the
  // white set below would not show.
  v->setAutoFillBackground(true);
  QPalette pal = v->palette();
  pal.setColor(QPalette::Window, Qt::white);
  v->setPalette(pal);

  logo_ = new QLabel(v);
  logo_->setObjectName(QStringLiteral("logo"));
  logo_->setPixmap(QPixmap::fromImage(ui::Image::named(QStringLiteral("logo"), QSize(120, 120))));

  title_ = makeLabel(v, QRect(), QStringLiteral("Tessaly"));
  title_->setAlignment(Qt::AlignCenter);
  numberLabel_ = makeLabel(v, QRect(), QStringLiteral("手机号"));
  pwdLabel_ = makeLabel(v, QRect(), QStringLiteral("密  码"));

  numberText_ = makeField(v, QRect(), QStringLiteral("请输入手机号"));
  PWDText_ = makeField(v, QRect(), QStringLiteral("请输入密码"));
  PWDText_->setEchoMode(QLineEdit::Password);

  loginButton_ = new QPushButton(QStringLiteral("登录"), v);
  // Corner radius 7, clipped to it.
  loginButton_->setStyleSheet(QStringLiteral("QPushButton { background: rgb(12,176,50); color: white; border: none; "
                                             "border-radius: 7px; }"));

  registButton_ = makeSmallGreyButton(v, QRect(), QStringLiteral("还没有帐号？快来注册吧"));
  connect(registButton_, &QPushButton::clicked, this, &LoginViewController_::registButtonPressed);
  findPassWordButton_ = makeSmallGreyButton(v, QRect(), QStringLiteral("找回密码"));
  connect(findPassWordButton_, &QPushButton::clicked, this, &LoginViewController_::findPassWordButtonPressed);
}

// The form hangs from the top; the two small buttons sit on the bottom edge
// of the page at whatever height it has now.
void LoginViewController_::viewDidLayoutSubviews() {
  // A layout pass can come before the controls exist. One pointer is tested for all of them, since
  // initializeUserInterface makes the whole set in one go.
  if (!loginButton_) return;
  const int W = view()->width();
  const int H = view()->height();
  // Written as centre minus half the size: on a page 320 wide the logo starts at x 100 and y 40,
  // so its centre lies at (160, 100).
  logo_->setGeometry(W / 2 - 60, 100 - 60, 120, 120);
  title_->setGeometry(0, 190, W, 20);
  numberLabel_->setGeometry(30, 230, 60, 30);
  pwdLabel_->setGeometry(30, 280, 60, 30);
  // The width leaves 90 on the left for the label and 15 on the right: at 320 the field is 215
  // wide and ends at 305.
  numberText_->setGeometry(90, 230, W - 105, 30);
  PWDText_->setGeometry(90, 280, W - 105, 30);
  loginButton_->setGeometry(W / 2 - 90, 350 - 15, 180, 30);
  // Both small buttons keep 5 points from the side and from the bottom: at 320 by 568 this one
  // spans x 175 to 315 and y 543 to 563.
  registButton_->setGeometry(W - 145, H - 25, 140, 20);
  findPassWordButton_->setGeometry(5, H - 25, 60, 20);
}

// Reached from the button and from Return in the password field. Editing ends first, so the page
// is sent back down before an alert or the HUD appears.
void LoginViewController_::loginButtonPressed() {
  endEditing();
  const QString phone = numberText_->text();
  const QString password = PWDText_->text();
  // A text that fails here ends the attempt before anything is sent, and sentPhone_ and
  // sentPassword_ keep their earlier values.
  switch (LoginService::checkInput(phone, password)) {
    case LoginService::InputCheck::BadPhone: return UIAlertViewShow::showAlertWithMessage(QStringLiteral("手机号码有误"));
    case LoginService::InputCheck::ShortPassword:
      // Released by the platform once closed.
      return (new ui::AlertView(QStringLiteral("提示"), QStringLiteral("请输入六位或以上的密码"), nullptr,
                                QStringLiteral("OK")))
          ->show();
    case LoginService::InputCheck::Ok: break;
  }
  // Comes before showHud, so a failure to build the parameters leaves no HUD to take down.
  const std::optional<QVariantMap> parameters = LoginService::prepare(phone, password);
  if (!parameters) return UIAlertViewShow::showAlertWithMessage(QStringLiteral("未知错误"));
  showHud(QStringLiteral("正在登录中"));
  // Copied because the fields can change while the request is under way, by typing or by a
  // registration handoff; what gets saved later must be the pair that was sent.
  sentPhone_ = phone;
  sentPassword_ = password;
  getDataWithPragma(*parameters);
}

void LoginViewController_::getDataWithPragma(const QVariantMap &parameters) {
  QPointer<LoginViewController_> self(this);
  LoginService::send(HTTPRequest(), parameters, [self](const LoginService::Reply &reply) {
    if (self) self->handleReply(reply);
  });
}

// The HUD goes first on every path, so an alert does not share the screen with it; a successful
// reply puts up a new one in loginWithData.
void LoginViewController_::handleReply(const LoginService::Reply &reply) {
  hideHud();
  using Kind = LoginService::Reply::Kind;
  if (reply.kind == Kind::Disconnected || reply.kind == Kind::Refused) {
    UIAlertViewShow::showAlertWithMessage(reply.alertText);
    // A negative step means there is no profile to complete. With profileStep 2 the alert is
    // followed by the completion page at step 2, given the phone and password that were sent; with
    // -1 the alert is all.
    if (reply.profileStep >= 0) presentProfileCompletion(reply.profileStep, sentPhone_, sentPassword_);
    return;
  }
  // Data that does not decode to a record: the screen simply stays, and the
  // session the host handed out with it ends.
  if (reply.kind == Kind::SignedIn) loginHXWithState(reply.record);
  else LoginManager::sharedManager()->endApiSession();
}

// Only an isOver of exactly 1 counts as a completed profile. The flag is stored under the
// messaging account before the messaging sign-in starts, so it is kept even when that sign-in
// fails.
void LoginViewController_::loginHXWithState(const QVariantMap &record) {
  const bool over = Value::longLongValue(record.value(QStringLiteral("isOver"))) == 1;
  LoginManager::sharedManager()->setIsOver(over);
  SessionStore::setProfileFlag(LoginService::messagingAccount(record), over);
  loginWithData(record);
}

// The record is copied into the callback because storeSession needs it after the messaging answer,
// and no field of the controller holds it.
void LoginViewController_::loginWithData(const QVariantMap &record) {
  showHud(QStringLiteral("连接服务器中"));
  QPointer<LoginViewController_> self(this);
  LoginService::signInToMessaging(LoginService::messagingAccount(record), true,
                                  [self, record](const QVariantMap &info, const ImError &error) {
                                    if (self) self->handleSignIn(info, error, record);
                                  });
}

void LoginViewController_::handleSignIn(const QVariantMap &loginInfo, const ImError &error,
                                        const QVariantMap &record) {
  // Success takes both the absence of an error and a non-empty answer: no error with an empty map
  // is a failure. The one exception is the "Already logged in." error, which counts as signed in
  // whatever the map holds.
  const bool signedIn = (!error.isError() && !loginInfo.isEmpty()) || error.description() == kAlreadyLoggedIn;
  if (!signedIn) {
    // The member is not in: the session the API host handed out ends.
    LoginManager::sharedManager()->endApiSession();
    UIAlertViewShow::showAlertWithMessage(LoginService::messagingFailureText(error, QStringLiteral("登录失败")));
    hideHud();
    return;
  }
  QPointer<LoginViewController_> self(this);
  // The session is stored from this closure, after the page has closed, so listeners to "login" do
  // not act while it is still on its way out.
  auto closed = [self, record] {
    if (self) self->storeSession(record);
  };
  // Read before the dismissal, so that the answer does not depend on what dismissing does to the
  // presentation chain.
  const bool presented = presentingViewController() != nullptr;
  dismissViewController(true, closed);
  hideHud();
  // A screen shown on its own has nothing to close; the session is kept all the same.
  if (!presented) closed();
}

void LoginViewController_::storeSession(const QVariantMap &record) {
  QVariantMap copy = record;
  copy.insert(QStringLiteral("yl2"), QString(QLatin1String("")));
  // Takes the flags from the copy before dealNULLItems changes it on the next line; the caller's
  // record stays untouched throughout.
  SessionStore::storePrivacyFlags(copy);
  SessionStore::setUserInfoRecord(dealNULLItems(copy));
  SessionStore::setSavedCredentials(sentPhone_, sentPassword_);
  // Posted last, so that an observer finds the user record and the credentials already stored.
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("login"), this);
}

// Changes the caller's map and returns that same map, which lets storeSession pass the result
// straight on.
QVariantMap &LoginViewController_::dealNULLItems(QVariantMap &record) {
  record = SessionStore::replacingTopLevelNulls(record);
  return record;
}

// Handles two kinds of handoff. With show equal to 1 the texts are filled in, saved as credentials
// and passed to profile completion at the given step; otherwise only the fields are filled and
// nothing is saved. A handoff that is not a map is treated as an empty one.
void LoginViewController_::shouldControllerWithObject(const QVariant &handoff) {
  const QVariantMap object = Value::isMap(handoff) ? handoff.toMap() : QVariantMap();
  const QVariant number = object.value(QStringLiteral("number"));
  const QVariant pwd = object.value(QStringLiteral("pwd"));
  if (Value::longLongValue(object.value(QStringLiteral("show"))) == 1) {
    // The new member's phone replaces the one who signed in before, here and
    // in what the next login screen fills in.
    numberText_->setText(Value::text(number));
    PWDText_->setText(Value::text(pwd));
    SessionStore::setSavedCredentials(Value::text(number), Value::text(pwd));
    presentProfileCompletion(long(Value::longLongValue(object.value(QStringLiteral("step")))), Value::str(number),
                             Value::str(pwd));
    return;
  }
  numberText_->setText(Value::isString(number) ? number.toString() : Value::str(number));
  PWDText_->setText(Value::isString(pwd) ? pwd.toString() : Value::str(pwd));
}

void LoginViewController_::presentProfileCompletion(long step, const QString &number, const QString &pwd) {
  presentViewController(AddMessage_1ViewController::initWithStep(step, number, pwd), true);
}

void LoginViewController_::registButtonPressed() { presentViewController(new RegistViewController, true); }

void LoginViewController_::findPassWordButtonPressed() {
  presentViewController(new FindPassWordViewController, true);
}

// Clearing the focus lowers the page; moving on to the password field raises it again. That move
// needs a phone of the right shape. In the password field 6 to 18 characters start the login,
// while 5 or 19 only end the editing.
bool LoginViewController_::textFieldShouldReturn(QLineEdit *field) {
  field->clearFocus();
  if (field == numberText_) {
    if (LoginService::isPhoneShape(field->text())) PWDText_->setFocus();
  } else if (field == PWDText_) {
    const int length = int(field->text().size());
    if (length >= 6 && length <= 18) loginButtonPressed();
  }
  return true;
}

// The lift and the drop in textFieldDidEndEditing have to stay equal and opposite: going from one
// field to the other asks for +50 and then -50, which leaves the page lifted by 50.
void LoginViewController_::textFieldDidBeginEditing(QLineEdit *) { moveView(-kKeyboardLift); }

void LoginViewController_::textFieldDidEndEditing(QLineEdit *) { moveView(kKeyboardLift); }

void LoginViewController_::touchesEnded() { endEditing(); }

bool LoginViewController_::eventFilter(QObject *watched, QEvent *event) {
  if (fieldIds_.contains(watched)) {
    // A field being destroyed loses its focus on its way out, when it is no
    // line edit any more: it ends the editing, as none.
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (event->type() == QEvent::FocusIn) textFieldDidBeginEditing(field);
    else if (event->type() == QEvent::FocusOut) textFieldDidEndEditing(field);
  } else if (isViewLoaded() && watched == view() && event->type() == QEvent::MouseButtonRelease) {
    touchesEnded();
  }
  return ui::ViewController::eventFilter(watched, event);
}

// Touches the focus only when it lies inside this page, so a field on another page keeps it.
// Clearing it sends the FocusOut that brings the page down.
void LoginViewController_::endEditing() {
  QWidget *focused = QApplication::focusWidget();
  if (focused && isViewLoaded() && view()->isAncestorOf(focused)) focused->clearFocus();
}

void LoginViewController_::moveView(int dy) {
  // Only a page as narrow as the design has the keyboard over its fields.
  if (view()->width() != int(ui::Screen::kDesignWidth)) return;
  viewLift_.move(view(), dy, kLoginPageKeyboardSeconds);
}

void LoginViewController_::showHud(const QString &text) {
  // Keeps at most one HUD in hud_; overwriting the pointer while one is showing would leave that
  // one with nobody to hide it.
  hideHud();
  hud_ = OverlayHudAdd::showMessag(text, nullptr);
}

void LoginViewController_::hideHud() {
  // Only this screen's own HUD: another page's hint on the window stays.
  if (hud_) hud_->hideOverlay(true);
  hud_ = nullptr;
}
