#include "FindPassword.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include "AccountFormKit.h"
#include "Manager.h"
#include "OverlayViewKit.h"
#include "PageStripView.h"
#include "SessionStore.h"
#include "SmsCodeRequests.h"
#include "SmsCountdown.h"
#include "StatusHud.h"
#include "UIAlertViewShow.h"

namespace {
}  // namespace

FindPassword::FindPassword(const QRect &frame, QWidget *parent) : QWidget(parent) {
  setGeometry(frame);
  countdown_ = OverlayViewKit::buttonCountdown(this, &getYZM_);
  awakeFromNib();
  show();
}

FindPassword::~FindPassword() = default;

long FindPassword::times() const { return countdown_->second(); }

void FindPassword::awakeFromNib() {
  // The layout that an interface file would hold, built here.
  contentView_ = OverlayViewKit::addContentView(this);
  const int w = width();
  backButton_ = AccountFormKit::button(contentView_, QString::fromUtf8("返回"), QRect(8, 20, 60, 30));
  connect(backButton_, &QPushButton::clicked, this, [this] { backButtonPressed(); });
  scrollView_ = new PageStripView(contentView_);
  scrollView_->setGeometry(0, 60, w, height() - 60);
  QWidget *page = scrollView_->contentView();
  phoneNumber_ = AccountFormKit::field(page, QString::fromUtf8("请输入手机号码"), QRect(40, 30, w - 80, 30));
  getYZM_ = AccountFormKit::button(page, QString::fromUtf8("获取验证码"), QRect(w / 2 - 50, 75, 100, 30));
  YZM_ = AccountFormKit::field(page, QString::fromUtf8("请输入手机验证码"), QRect(40, 120, w - 80, 30));
  YZPhone_ = AccountFormKit::button(page, QString::fromUtf8("验证手机"), QRect(w / 2 - 50, 165, 100, 30));
  nameLabel_ = AccountFormKit::label(page, QString::fromUtf8("张*"), QRect(w + 40, 30, w - 80, 30), Qt::darkGray);
  codeLabel_ = AccountFormKit::label(page, QStringLiteral("1101**********0000"), QRect(w + 40, 75, w - 80, 30),
                                     Qt::darkGray);
  code_ = AccountFormKit::field(page, QString::fromUtf8("请输入证件号码"), QRect(w + 40, 120, w - 80, 30));
  YZCode_ = AccountFormKit::button(page, QString::fromUtf8("验证"), QRect(w + w / 2 - 50, 165, 100, 30));
  password_ = AccountFormKit::field(page, QString::fromUtf8("请输入六位以上新密码"), QRect(2 * w + 40, 30, w - 80, 30), true);
  rePassword_ = AccountFormKit::field(page, QString::fromUtf8("请再次输入密码"), QRect(2 * w + 40, 75, w - 80, 30), true);
  submitButton_ = AccountFormKit::button(page, QString::fromUtf8("确定"), QRect(2 * w + w / 2 - 50, 120, 100, 30));
  initializeInterface();
}

void FindPassword::initializeInterface() {
  scrollView_->setContentSize(QSizeF(3.0 * width(), 0));
  for (QLineEdit *field : {YZM_, password_, rePassword_})
    connect(field, &QLineEdit::returnPressed, this, [this, field] { textFieldShouldReturn(field); });
  connect(getYZM_, &QPushButton::clicked, this, [this] { getYZMButtonPressed(); });
  connect(YZPhone_, &QPushButton::clicked, this, [this] { YZButtonPressed(); });
  connect(YZCode_, &QPushButton::clicked, this, [this] { YZCodeButtonPressed(); });
  connect(submitButton_, &QPushButton::clicked, this, [this] { submitButtonPressed(); });
}

void FindPassword::moveToPage(int page) {
  page_ = page;
  scrollView_->slideToOffsetX(double(page) * width(), AccountFormKit::kSlideSeconds, {});
}

void FindPassword::changeTitlte() { countdown_->tick(); }

void FindPassword::getYZMButtonPressed() {
  YZM_->setFocus();
  const QString phone = phoneNumber_->text();
  if (phone.size() != 11 || !phone.startsWith(QLatin1Char('1'))) return UIAlertViewShow::showAlertWithMessage("请输入正确的手机号");
  SmsCodeRequests::requestRecoveryCode(this, service_, countdown_.get(), phone, YZM_);
}

void FindPassword::YZButtonPressed() {
  AccountFormKit::endEditing(this);
  const QString typed = YZM_->text();
  if (!SmsCodeRequests::acceptRecoveryCode(service_, typed)) return;
  QPointer<FindPassword> self(this);
  service_.verify(phoneNumber_->text(), typed, [self](PasswordRecoveryService::VerifyOutcome outcome) {
    using Outcome = PasswordRecoveryService::VerifyOutcome;
    // The HUD stays up through the identity lookup.
    if (self && outcome == Outcome::NeedIdentity) return self->lookUpRegisteredIdentity();
    ui::StatusHud::hideStatus();
    if (outcome == Outcome::Failed) return UIAlertViewShow::showAlertWithMessage("验证失败,请重试");
    if (self) self->moveToPage(2);
  });
}

void FindPassword::lookUpRegisteredIdentity() {
  QPointer<FindPassword> self(this);
  service_.fetchRegisteredIdentity([self](const PasswordRecoveryService::RegisteredIdentity &identity) {
    using Kind = PasswordRecoveryService::RegisteredIdentity::Kind;
    ui::StatusHud::hideStatus();
    if (identity.kind == Kind::NoObject) return UIAlertViewShow::showAlertWithMessage("操作失败");
    if (!self) return;
    if (identity.kind == Kind::Found) {
      self->nameLabel_->setText(identity.name);
      self->codeLabel_->setText(identity.code);
      return self->moveToPage(1);
    }
    UIAlertViewShow::showAlertWithMessage("请重新获取验证码重试");
    self->countdown_->setSecond(0);
    self->YZM_->clear();
  });
}

void FindPassword::YZCodeButtonPressed() {
  AccountFormKit::endEditing(this);
  const QString number = code_->text();
  if (!Manager::validateIdentityCard(number)) return UIAlertViewShow::showAlertWithMessage("请输入正确的身份证号码");
  QPointer<FindPassword> self(this);
  service_.checkIdentity(number, [self](bool passed) {
    if (!passed) return UIAlertViewShow::showAlertWithMessage("请重试");
    if (self) self->moveToPage(2);
  });
}

void FindPassword::submitButtonPressed() {
  AccountFormKit::endEditing(this);
  const QString pwd = password_->text();
  const QString repeat = rePassword_->text();
  const auto check = PasswordRecoveryService::checkNewPassword(pwd, repeat);
  if (check == PasswordRecoveryService::PasswordCheck::TooShort) return UIAlertViewShow::showAlertWithMessage("密码位数须大于6");
  if (check == PasswordRecoveryService::PasswordCheck::Mismatch) return UIAlertViewShow::showAlertWithMessage("两次密码输入不一致");
  QPointer<FindPassword> self(this);
  service_.changePassword(pwd, repeat, [self](const PasswordRecoveryService::ChangeOutcome &outcome) {
    if (outcome.requestFailed) UIAlertViewShow::showAlertWithMessage("修改失败");
    if (!outcome.changed) return UIAlertViewShow::showAlertWithMessage("修改失败,请重试");
    UIAlertViewShow::showAlertWithMessage("修改成功,去登录吧");
    if (!self) return;
    // The saved login names the account whose password changed.
    SessionStore::setSavedCredentials(self->service_.provenPhone(), QStringLiteral(""));
    OverlayViewKit::postShowLoginButton();
    OverlayViewKit::removeFromSuperview(self);
  });
}

void FindPassword::backButtonPressed() {
  OverlayViewKit::postShowLoginButton();
  OverlayViewKit::removeFromSuperview(this);
}

bool FindPassword::textFieldShouldReturn(QLineEdit *field) {
  if (field == YZM_) YZButtonPressed();
  else if (field == password_) rePassword_->setFocus();
  else if (field == rePassword_) submitButtonPressed();
  return true;
}

void FindPassword::mouseReleaseEvent(QMouseEvent *event) {
  AccountFormKit::endEditing(this);
  QWidget::mouseReleaseEvent(event);
}
