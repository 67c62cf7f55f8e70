#include "LoginView.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "AccountFormKit.h"
#include "AddMessageView.h"
#include "AlertView.h"
#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "BuildConfig.h"
#include "Dispatch.h"
#include "FindPassword.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImError.h"
#include "JsonText.h"
#include "LoginManager.h"
#include "NotificationCenter.h"
#include "OverlayViewKit.h"
#include "Preferences.h"
#include "PushService.h"
#include "RegistView.h"
#include "Screen.h"
#include "SecurityUtil.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "UIAlertViewShow.h"
#include "Util.h"
#include "Value.h"

namespace {
QString tr8(const char *text) { return QString::fromUtf8(text); }
ImChatService &chat() { return ImClient::shared().chatService(); }
QPointer<LoginView> sharedView;

// The login reply's failure codes: the alert, and the profile page it opens (-1: none).
struct Failure {
  qint64 code;
  const char *text;
  int page;
};
constexpr Failure kFailures[] = {{-44, "非法登录", -1},
                                 {-9, "用户未激活！请激活", 0},
                                 {-8, "用户资料不完善！请完善", 0},
                                 {-7, "用户不存在或密码错误！请重试", -1},
                                 {-16, "用户身份信息未验证！请验证", 1},
                                 {-17, "用户身份信息未验证！请验证", 1},
                                 {-1, "空参数", -1}};
}  // namespace

LoginView *LoginView::defaultLoginView() {
  if (!sharedView) {
    sharedView = new LoginView(QRect(0, 0, int(ui::Screen::width()), int(ui::Screen::height())));
    NotificationCenter::defaultCenter().addObserver(sharedView, OverlayViewKit::kShowLoginButton,
                                                    [](const Notification &) {
                                                      if (sharedView) sharedView->showLoginButton_();
                                                    });
  }
  for (QWidget *child : sharedView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) delete child;
  sharedView->awakeFromNib();
  return sharedView;
}

LoginView::LoginView(const QRect &frame) : QWidget(nullptr) {
  setGeometry(frame);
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
  const int w = width();
  AccountFormKit::label(contentView_, tr8("手机号"), QRect(30, 150, 60, 30));
  AccountFormKit::label(contentView_, tr8("密  码"), QRect(30, 200, 60, 30));
  telephoneNumber_ = AccountFormKit::field(contentView_, tr8("请输入手机号"), QRect(90, 150, w - 105, 30));
  password_ = AccountFormKit::field(contentView_, tr8("请输入密码"), QRect(90, 200, w - 105, 30), true);
  loginButton_ = AccountFormKit::button(contentView_, tr8("登录"), QRect(w / 2 - 90, 255, 180, 36));
  registButton_ = AccountFormKit::button(contentView_, tr8("注册"), QRect(w - 95, 310, 80, 30));
  findButton_ = AccountFormKit::button(contentView_, tr8("找回密码"), QRect(15, 310, 80, 30));
  connect(registButton_, &QPushButton::clicked, this, [this] { registButtonPressed(); });
  connect(findButton_, &QPushButton::clicked, this, [this] { findPassword(); });
  contentView_->show();
  initializeInterface();
}

void LoginView::initializeInterface() {
  const QVariantMap saved = SessionStore::savedCredentials();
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
  if (phone.size() != 11 || !phone.startsWith(QLatin1Char('1')))
    return UIAlertViewShow::showAlertWithMessage(tr8("手机号码有误"));
  if (pwd.size() < 6) return (new ui::AlertView(tr8("提示"), tr8("请输入六位或以上的密码"), nullptr, QStringLiteral("OK")))->show();
  Preferences &prefs = Preferences::standard();
  // The session key is cut from the stored phone: it goes first.
  prefs.setObject(SessionStore::kTempPhone, phone);
  const QVariantMap pieces = Util::getKeyAndIv();
  const auto coded = SecurityUtil::encryptAESData(phone + pwd, pieces.value(QStringLiteral("key")).toString(),
                                                  pieces.value(QStringLiteral("iv")).toString());
  if (pieces.isEmpty() || !coded) return UIAlertViewShow::showAlertWithMessage(tr8("未知错误"));
  for (const QString &key : {SessionStore::kCct, SessionStore::kBt, SessionStore::kAt}) prefs.setObject(key, pieces.value(key));
  SessionStore::setSessionPassword(pwd);
  prefs.synchronize();
  ui::StatusHud::showBusyText(tr8("正在登录中"));
  setEnabled(false);
  sentPhone_ = phone;
  getDataWithPragma({{QStringLiteral("UserName"), phone},
                     {QStringLiteral("Password"), *coded},
                     {QStringLiteral("RememberMe"), QStringLiteral("false")}});
}

void LoginView::getDataWithPragma(const QVariantMap &parameters) {
  QPointer<LoginView> self(this);
  HTTPRequest()->requestWithURL(QStringLiteral("Account/App_Login1"), parameters, ApiRequestHandle::POST, QString(),
                                QString(), QString(), [self](const QVariant &reply, bool) {
                                  if (self) self->handleReply(reply);
                                });
}

void LoginView::fail(const QString &text) {
  UIAlertViewShow::showAlertWithMessage(text);
  setEnabled(true);
  ui::StatusHud::hideStatus();
}

void LoginView::handleReply(const QVariant &reply) {
  const QVariantMap envelope = Value::isMap(reply) ? reply.toMap() : QVariantMap();
  if (envelope.isEmpty()) return fail(tr8("与服务器断开连接"));
  const qint64 result = Value::longLongValue(envelope.value(QStringLiteral("Result")));
  if (result != 1) {
    const Failure *known = nullptr;
    for (const Failure &f : kFailures)
      if (f.code == result) known = &f;
    fail(known ? tr8(known->text) : tr8("未知错误"));
    if (!known || known->page < 0) return;
    AddMessageView *form = AddMessageView::initWithFrame(rect(), sentPhone_, this);
    form->raise();
    if (known->page == 1) form->jumpToSecondStep();
    return;
  }
  const QVariantMap serverKey = Util::returnKeyAndIv();
  const auto text = serverKey.isEmpty() ? std::nullopt
                                        : SecurityUtil::decryptAESData(Value::str(envelope.value(QStringLiteral("Data"))),
                                                                       serverKey.value(QStringLiteral("key")).toString(),
                                                                       serverKey.value(QStringLiteral("iv")).toString());
  const QVariant record = text ? JsonText::parseText(*text) : QVariant();
  ui::StatusHud::hideStatus();
  if (Value::isMap(record) && !record.toMap().isEmpty()) return checkHXYesOrNo(record.toMap());
  // Data that does not decode to a record: the member may try again.
  setEnabled(true);
}

void LoginView::checkHXYesOrNo(const QVariantMap &record) {
  ui::StatusHud::showBusyText(tr8("登录成功，连接中..."));
  const QString account = Value::str(record.value(QStringLiteral("cruID")));
  const QString imPassword = QString::fromUtf8(BuildConfig::kImPassword);
  const bool registerFirst = Value::longLongValue(record.value(QStringLiteral("HXstate"))) == 0;
  QPointer<LoginView> self(this);
  auto signIn = [self, account, imPassword, record] {
    chat().signIn(account, imPassword, [self, record](const QVariantMap &info, const ImError &error) {
      if (self) self->onSignedIn(info, error, record);
    });
  };
  Dispatch::globalAsync([registerFirst, account, imPassword, signIn] {
    if (!registerFirst) return signIn();
    chat().registerAccount(account, imPassword, [signIn](const QString &, const QString &, const ImError &) { signIn(); });
  });
}

void LoginView::onSignedIn(const QVariantMap &info, const ImError &error, const QVariantMap &record) {
  if (error.isError() || info.isEmpty()) {
    chat().signOut(false);
    return fail(tr8("登录失败，请重试"));
  }
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("mobile/InstantMessaging/UpdateIMStates"),
      QVariantMap{{QStringLiteral("hxid"), Value::str(record.value(QStringLiteral("cruID")))}, {QStringLiteral("s"), QStringLiteral("1")}},
      [](const QVariant &, const WebResponse &, const WebError &) {});
  QVariantMap copy = record;
  const bool yl2WasNull = Value::isNull(record.value(QStringLiteral("yl2")));
  if (yl2WasNull) copy.insert(QStringLiteral("yl2"), QStringLiteral(""));
  finishLogin(copy, yl2WasNull);
}

void LoginView::finishLogin(QVariantMap record, bool yl2WasNull) {
  // The messaging layer keeps no group list to fetch: the record carries an empty one.
  record.insert(QStringLiteral("groups"), QVariantList());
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
  const QVariantMap info = SessionStore::userInfoRecord();
  ImPushOptions options;
  options.pushNickname = Value::str(info.value(QStringLiteral("sName")));
  options.alertStyle = 0;
  options.quietMode = Value::longLongValue(info.value(QStringLiteral("tongzhi"))) != 0 ? 2 : 0;
  chat().updatePushOptionsAsync(options);
  PushService::shared().setTagsAndAlias(std::nullopt, SessionStore::memberId());
}

void LoginView::selfDismiss() {
  setEnabled(true);
  ui::StatusHud::hideStatus();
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
  setButtonsHidden(true);
  password_->clear();
  new FindPassword(QRect(0, 0, int(ui::Screen::width()), int(ui::Screen::height())), this);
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
