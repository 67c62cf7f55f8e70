/*
 * Shows the full-screen login and carries a sign-in from the typed fields to a stored session.
 * loginButtonPressed checks the input and sends the request, handleReply sorts the answer,
 * checkHXYesOrNo signs in to messaging, onSignedIn fetches the groups, and finishLogin stores the
 * record, announces the login and closes the view. From the request on, the view stays disabled
 * until a failure path or selfDismiss enables it again. Registration, recovery and profile
 * completion open as child views; the buttons hidden for the first two come back through a
 * notification.
 */
#include "LoginView.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "AccountFormKit.h"
#include "AddMessageView.h"
#include "AlertView.h"
#include "BuildConfig.h"
#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "Dispatch.h"
#include "FindPassword.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImError.h"
#include "LoginManager.h"
#include "LoginService.h"
#include "NotificationCenter.h"
#include "OverlayViewKit.h"
#include "Preferences.h"
#include "PushService.h"
#include "RegistView.h"
#include "Screen.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "UIAlertViewShow.h"
#include "Value.h"
#include "WholeText.h"

namespace {
ImChatService &chat() { return ImClient::shared().chatService(); }
// Becomes null by itself when the view is destroyed, so the next defaultLoginView call makes a new
// one.
QPointer<LoginView> sharedView;
}  // namespace

LoginView *LoginView::defaultLoginView() {
  if (!sharedView) {
    sharedView = new LoginView(QRect(0, 0, int(ui::Screen::width()), int(ui::Screen::height())));
    // Added only together with a new view; the callback goes through sharedView, so a notification
    // after the view is gone does nothing.
    NotificationCenter::defaultCenter().addObserver(sharedView, OverlayViewKit::kShowLoginButton,
                                                    [](const Notification &) {
                                                      if (sharedView) sharedView->showLoginButton_();
                                                    });
  }
  // Clears views left lying over the login as well as the old layout. A view just made is cleared
  // too, since its constructor has already built one and awakeFromNib would lay a second over it.
  for (QWidget *child : sharedView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) delete child;
  sharedView->awakeFromNib();
  return sharedView;
}

LoginView::LoginView(const QRect &frame) : QWidget(nullptr) {
  setGeometry(frame);
  OverlayViewKit::coverParent(this);
  awakeFromNib();
}

LoginView::~LoginView() = default;

ApiRequestHandle *LoginView::HTTPRequest() {
  if (!httpRequest_) httpRequest_ = new ApiRequestHandle(this);
  return httpRequest_;
}

void LoginView::awakeFromNib() {
  // The layout that an interface file would hold, built here.
  contentView_ = OverlayViewKit::addContentView(this);
  AccountFormKit::label(contentView_, QString::fromUtf8("手机号"), QRect(30, 150, 60, 30));
  AccountFormKit::label(contentView_, QString::fromUtf8("密  码"), QRect(30, 200, 60, 30));
  telephoneNumber_ = AccountFormKit::field(contentView_, QString::fromUtf8("请输入手机号"), QRect());
  password_ = AccountFormKit::field(contentView_, QString::fromUtf8("请输入密码"), QRect(), true);
  loginButton_ = AccountFormKit::button(contentView_, QString::fromUtf8("登录"), QRect());
  registButton_ = AccountFormKit::button(contentView_, QString::fromUtf8("注册"), QRect());
  findButton_ = AccountFormKit::button(contentView_, QString::fromUtf8("找回密码"), QRect(15, 310, 80, 30));
  connect(registButton_, &QPushButton::clicked, this, [this] { registButtonPressed(); });
  connect(findButton_, &QPushButton::clicked, this, [this] { findPassword(); });
  layoutParts();
  contentView_->show();
  initializeInterface();
}

// The fields span the view and the login button keeps to its middle, the
// register button to its right edge, at the view's width now.
void LoginView::layoutParts() {
  // findButton_ is made last and, as a QPointer, turns null when the old layout is deleted, so a
  // resize event before or during a rebuild stops here.
  if (!contentView_ || !findButton_) return;
  // At a width of 320 the fields run from x 90 to 305, the login button from 70 to 250 and the
  // register button from 225 to 305.
  const int w = width();
  contentView_->setGeometry(rect());
  telephoneNumber_->setGeometry(90, 150, w - 105, 30);
  password_->setGeometry(90, 200, w - 105, 30);
  loginButton_->setGeometry(w / 2 - 90, 255, 180, 36);
  registButton_->setGeometry(w - 95, 310, 80, 30);
}

void LoginView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

void LoginView::initializeInterface() {
  const QVariantMap saved = SessionStore::savedCredentials();
  // A saved value may hold the text "(null)"; it is cut out so that the field does not show it.
  telephoneNumber_->setText(Value::str(saved.value(QStringLiteral("username"))).replace(QStringLiteral("(null)"), QString()));
  password_->setText(Value::str(saved.value(QStringLiteral("password"))).replace(QStringLiteral("(null)"), QString()));
  for (QLineEdit *field : {telephoneNumber_.data(), password_.data()})
    connect(field, &QLineEdit::returnPressed, this, [this, field] { textFieldShouldReturn(field); });
  loginButton_->setStyleSheet(loginButton_->styleSheet().replace(QStringLiteral("7px"), QStringLiteral("5px")));
  connect(loginButton_, &QPushButton::clicked, this, [this] { loginButtonPressed(); });
}

void LoginView::setButtonsHidden(bool hidden) {
  for (QPushButton *b : {loginButton_.data(), registButton_.data(), findButton_.data()})
    if (b) b->setHidden(hidden);
}

void LoginView::showLoginButton_() { setButtonsHidden(false); }

// ---- login ----

void LoginView::loginButtonPressed() {
  const QString phone = telephoneNumber_->text();
  const QString pwd = password_->text();
  switch (LoginService::checkInput(phone, pwd)) {
    case LoginService::InputCheck::BadPhone: return UIAlertViewShow::showAlertWithMessage(QString::fromUtf8("手机号码有误"));
    case LoginService::InputCheck::ShortPassword:
      return (new ui::AlertView(QString::fromUtf8("提示"), QString::fromUtf8("请输入六位或以上的密码"), nullptr, QStringLiteral("OK")))->show();
    case LoginService::InputCheck::Ok: break;
  }
  const std::optional<QVariantMap> parameters = LoginService::prepare(phone, pwd);
  if (!parameters) return UIAlertViewShow::showAlertWithMessage(QString::fromUtf8("未知错误"));
  ui::StatusHud::showBusyText(QString::fromUtf8("正在登录中"));
  // Blocks a second press while the request runs; fail, handleReply and selfDismiss lift it again.
  setEnabled(false);
  sentPhone_ = phone;
  getDataWithPragma(*parameters);
}

void LoginView::getDataWithPragma(const QVariantMap &parameters) {
  QPointer<LoginView> self(this);
  LoginService::send(HTTPRequest(), parameters, [self](const LoginService::Reply &reply) {
    if (self) self->handleReply(reply);
  });
}

void LoginView::fail(const QString &text) {
  UIAlertViewShow::showAlertWithMessage(text);
  setEnabled(true);
  ui::StatusHud::hideStatus();
}

void LoginView::handleReply(const LoginService::Reply &reply) {
  using Kind = LoginService::Reply::Kind;
  if (reply.kind == Kind::Disconnected || reply.kind == Kind::Refused) {
    // Runs before the form opens, as it enables this view again: a child of a disabled widget
    // would be disabled too.
    fail(reply.alertText);
    // Negative for a lost connection and for refusals that need no form; 0 leaves the form at its
    // first step, 1 moves it on to the second.
    if (reply.profileStep < 0) return;
    AddMessageView *form = AddMessageView::initWithFrame(rect(), sentPhone_, this);
    form->raise();
    if (reply.profileStep == 1) form->jumpToSecondStep();
    return;
  }
  ui::StatusHud::hideStatus();
  if (reply.kind == Kind::SignedIn) return checkHXYesOrNo(reply.record);
  // Data that does not decode to a record: the member may try again, and the
  // session the host handed out with it ends.
  LoginManager::sharedManager()->endApiSession();
  setEnabled(true);
}

void LoginView::checkHXYesOrNo(const QVariantMap &record) {
  ui::StatusHud::showBusyText(QString::fromUtf8("登录成功，连接中..."));
  const bool registerFirst = Value::longLongValue(record.value(QStringLiteral("HXstate"))) == 0;
  QPointer<LoginView> self(this);
  LoginService::signInToMessaging(LoginService::messagingAccount(record), registerFirst,
                                  [self, record](const QVariantMap &info, const ImError &error) {
                                    if (self) self->onSignedIn(info, error, record);
                                  });
}

void LoginView::failMessaging(const ImError &error) {
  // Also reached when the group fetch fails, after messaging had let the member in, so that
  // sign-in has to be undone.
  chat().signOut(false);
  // The member is not in: the session the API host handed out ends.
  LoginManager::sharedManager()->endApiSession();
  fail(LoginService::messagingFailureText(error, QString::fromUtf8("登录失败，请重试")));
}

void LoginView::onSignedIn(const QVariantMap &info, const ImError &error, const QVariantMap &record) {
  // An empty info counts as a failure even when the error reports none.
  if (error.isError() || info.isEmpty()) return failMessaging(error);
  // Sent without waiting: its outcome is ignored and the login goes on whether or not the host
  // takes the update.
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("mobile/InstantMessaging/UpdateIMStates"),
      QVariantMap{{QStringLiteral("hxid"), LoginService::messagingAccount(record)}, {QStringLiteral("s"), QStringLiteral("1")}},
      [](const QVariant &, const WebResponse &, const WebError &) {});
  QVariantMap copy = record;
  // Noted before the value is replaced, because the copy no longer shows it and finishLogin needs
  // it to decide about sPhone.
  const bool yl2WasNull = Value::isNull(record.value(QStringLiteral("yl2")));
  if (yl2WasNull) copy.insert(QStringLiteral("yl2"), QStringLiteral(""));
  QPointer<LoginView> self(this);
  Dispatch::mainAsync(this, [self, copy, yl2WasNull] {
    chat().fetchMyGroupsAsync([self, copy, yl2WasNull](const ImGroupList &groups, const ImError &groupError) {
      // If the view is gone by now the login stops here: no record is stored and no login
      // notification is posted.
      if (!self) return;
      if (groupError.isError()) return self->failMessaging(groupError);
      self->finishLogin(withGroups(copy, groups), yl2WasNull);
    });
  });
}

QVariantMap LoginView::withGroups(QVariantMap record, const ImGroupList &groups) {
  // A group titled Team with id 42 becomes an entry with groupName Team and groupID 42; without
  // any groups the record still gets the key, with an empty list.
  QVariantList list;
  for (const ImGroup &g : groups)
    list.append(QVariantMap{{QStringLiteral("groupName"), g.title}, {QStringLiteral("groupID"), g.groupId}});
  record.insert(QStringLiteral("groups"), list);
  return record;
}

void LoginView::finishLogin(const QVariantMap &record, bool yl2WasNull) {
  // The record is stored before the notification goes out and before setAPNS reads the member id
  // from SessionStore, so neither works from the state before this login.
  SessionStore::storePrivacyFlags(record);
  SessionStore::setUserInfoRecord(record);
  SessionStore::setSavedCredentials(telephoneNumber_->text(), password_->text());
  if (!yl2WasNull) Preferences::standard().setObject(QStringLiteral("sPhone"), telephoneNumber_->text());
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("login"));
  LoginManager::sharedManager()->setIsLogin(true);
  chat().loadLocalData();
  setAPNS();
  selfDismiss();
}

void LoginView::setAPNS() {
  LoginManager::applyMessagingPushOptions();
  PushService::shared().setTagsAndAlias(std::nullopt, SessionStore::memberId());
}

void LoginView::selfDismiss() {
  setEnabled(true);
  ui::StatusHud::hideStatus();
  // The children are collected into a list first, so removing them does not disturb the loop;
  // alerts close through their own dismissal with button 0.
  for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
    if (auto *alert = qobject_cast<ui::AlertView *>(child)) alert->dismissWithClickedButtonIndex(0, true);
    else OverlayViewKit::removeFromSuperview(child);
  }
  OverlayViewKit::removeFromSuperview(this);
}

// ---- the views laid over it ----

void LoginView::registButtonPressed() {
  setButtonsHidden(true);
  new RegistView(rect(), this);
}

void LoginView::findPassword() {
  // FindPassword brings the buttons back itself, both on its back button and after a successful
  // change.
  setButtonsHidden(true);
  // Recovery does not refill this field, so it is still empty on return.
  password_->clear();
  new FindPassword(rect(), this);
}

bool LoginView::textFieldShouldReturn(QLineEdit *field) {
  if (field == telephoneNumber_) {
    field->clearFocus();
    password_->setFocus();
  } else if (field == password_) {
    AccountFormKit::endEditing(this);
    loginButtonPressed();
  }
  return true;
}

void LoginView::mouseReleaseEvent(QMouseEvent *event) {
  AccountFormKit::endEditing(this);
  QWidget::mouseReleaseEvent(event);
}

// ---- operations nothing reaches ----

bool LoginView::checkTel(const QString &text) {
  auto refuse = [](const char *message) {
    (new ui::AlertView(QString::fromUtf8("提示"), QString::fromUtf8(message), nullptr, QStringLiteral("OK")))->show();
    return false;
  };
  if (text.isEmpty()) return refuse("手机号不能为空");
  // The class [^4,\D] means any digit but 4: an 11-digit number beginning 138, 147 or 159 passes,
  // one beginning 154 or 170 is refused. Being static, the pattern is built once, on first use.
  static const QRegularExpression pattern =
      wholeTextPattern(QStringLiteral("((13[0-9])|(147)|(15[^4,\\D])|(18[0,5-9]))\\d{8}"));
  if (!pattern.match(text).hasMatch()) return refuse("请输入正确的手机号码");
  return true;
}

void LoginView::checkHXYesOrNo_2() {
  // Never an account without a password: the shared one of the build settings.
  const QString password = QString::fromUtf8(BuildConfig::kImPassword);
  Dispatch::globalAsync([password] { chat().registerAccount(QStringLiteral("2"), password); });
}

void LoginView::didRegisterNewAccount(const QString &, const QString &, const ImError &) {}

void LoginView::onAccountRegistered(const QString &account, const QString &password, const ImError &error) {
  didRegisterNewAccount(account, password, error);
}
