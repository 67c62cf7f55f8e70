/*
 * Runs password recovery as three pages in a strip: phone number and SMS code, identity number,
 * new password. The handler that ends a step checks the input, hands it to the shared service_ and
 * moves the strip on when the answer arrives; the identity page is passed over unless the service
 * asks for it. Answers come through callbacks holding a QPointer, so one that arrives after the
 * view is gone touches no member. Leaving, by the back button or after a successful change, first
 * brings back the login buttons and then removes the view.
 */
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
  OverlayViewKit::coverParent(this);
  // getYZM_ is still null here, since awakeFromNib makes the button later, so the countdown gets
  // the address of the member rather than its value.
  countdown_ = OverlayViewKit::buttonCountdown(this, &getYZM_);
  awakeFromNib();
  show();
}

// Defined here because the header only forward-declares SmsCountdown, and unique_ptr needs the
// complete type to delete it.
FindPassword::~FindPassword() = default;

long FindPassword::times() const { return countdown_->second(); }

void FindPassword::awakeFromNib() {
  // The layout that an interface file would hold, built here: one page of
  // the strip a step.
  contentView_ = OverlayViewKit::addContentView(this);
  backButton_ = AccountFormKit::button(contentView_, QString::fromUtf8("返回"), QRect(8, 20, 60, 30));
  connect(backButton_, &QPushButton::clicked, this, [this] { backButtonPressed(); });
  scrollView_ = new PageStripView(contentView_);
  for (int i = 0; i < 3; ++i) scrollView_->addPage();
  QWidget *phone = scrollView_->page(0), *identity = scrollView_->page(1), *newPassword = scrollView_->page(2);
  phoneNumber_ = AccountFormKit::field(phone, QString::fromUtf8("请输入手机号码"), QRect());
  getYZM_ = AccountFormKit::button(phone, QString::fromUtf8("获取验证码"), QRect());
  YZM_ = AccountFormKit::field(phone, QString::fromUtf8("请输入手机验证码"), QRect());
  YZPhone_ = AccountFormKit::button(phone, QString::fromUtf8("验证手机"), QRect());
  nameLabel_ = AccountFormKit::label(identity, QString::fromUtf8("张*"), QRect(), Qt::darkGray);
  codeLabel_ = AccountFormKit::label(identity, QStringLiteral("1101**********0000"), QRect(), Qt::darkGray);
  code_ = AccountFormKit::field(identity, QString::fromUtf8("请输入证件号码"), QRect());
  YZCode_ = AccountFormKit::button(identity, QString::fromUtf8("验证"), QRect());
  password_ = AccountFormKit::field(newPassword, QString::fromUtf8("请输入六位以上新密码"), QRect(), true);
  rePassword_ = AccountFormKit::field(newPassword, QString::fromUtf8("请再次输入密码"), QRect(), true);
  submitButton_ = AccountFormKit::button(newPassword, QString::fromUtf8("确定"), QRect());
  layoutParts();
  initializeInterface();
}

// Each step is a page as wide as the view now; only the one shown is visible.
void FindPassword::layoutParts() {
  // submitButton_ is the last part made, so while it is null a resize event does nothing, and once
  // it is set the other parts exist too.
  if (!submitButton_) return;
  const int w = width();
  contentView_->setGeometry(rect());
  scrollView_->setGeometry(0, 60, w, height() - 60);
  // Rows keep 40 pixels clear on each side and the small buttons sit centred: at a width of 320 a
  // row runs from x 40 to 280 and a small button from 110 to 210.
  const QRect row(40, 0, w - 80, 30), small(w / 2 - 50, 0, 100, 30);
  auto place = [](QWidget *part, const QRect &frame, int y) { part->setGeometry(frame.translated(0, y)); };
  place(phoneNumber_, row, 30);
  place(getYZM_, small, 75);
  place(YZM_, row, 120);
  place(YZPhone_, small, 165);
  place(nameLabel_, row, 30);
  place(codeLabel_, row, 75);
  place(code_, row, 120);
  place(YZCode_, small, 165);
  place(password_, row, 30);
  place(rePassword_, row, 75);
  place(submitButton_, small, 120);
}

void FindPassword::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

void FindPassword::initializeInterface() {
  // Only these three fields act on Return; phoneNumber_ and code_ have no handler.
  for (QLineEdit *field : {YZM_, password_, rePassword_})
    connect(field, &QLineEdit::returnPressed, this, [this, field] { textFieldShouldReturn(field); });
  connect(getYZM_, &QPushButton::clicked, this, [this] { getYZMButtonPressed(); });
  connect(YZPhone_, &QPushButton::clicked, this, [this] { YZButtonPressed(); });
  connect(YZCode_, &QPushButton::clicked, this, [this] { YZCodeButtonPressed(); });
  connect(submitButton_, &QPushButton::clicked, this, [this] { submitButtonPressed(); });
}

void FindPassword::moveToPage(int page) {
  // Set before the slide starts, so page() names the target page while the strip is still moving.
  page_ = page;
  scrollView_->slideToPage(page, AccountFormKit::kSlideSeconds, {});
}

void FindPassword::changeTitlte() { countdown_->tick(); }

void FindPassword::getYZMButtonPressed() {
  // Focus moves before the number is checked, so a refused number also leaves the cursor in the
  // code field.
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
    // Shown even when the view is gone, as the alert does not need it; only the page move below
    // does.
    if (outcome == Outcome::Failed) return UIAlertViewShow::showAlertWithMessage("验证失败,请重试");
    // With no identity asked for, the strip goes from page 0 straight to the new password.
    if (self) self->moveToPage(2);
  });
}

void FindPassword::lookUpRegisteredIdentity() {
  QPointer<FindPassword> self(this);
  service_.fetchRegisteredIdentity([self](const PasswordRecoveryService::RegisteredIdentity &identity) {
    using Kind = PasswordRecoveryService::RegisteredIdentity::Kind;
    // Takes down the HUD that YZButtonPressed left up, ahead of the branches so that each way out
    // clears it.
    ui::StatusHud::hideStatus();
    if (identity.kind == Kind::NoObject) return UIAlertViewShow::showAlertWithMessage("操作失败");
    if (!self) return;
    if (identity.kind == Kind::Found) {
      self->nameLabel_->setText(identity.name);
      self->codeLabel_->setText(identity.code);
      return self->moveToPage(1);
    }
    // The remaining kind: the member stays on page 0 with the countdown at zero and the code field
    // emptied, to start over with a new code.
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
    // With the view gone the success alert has still been shown, but the saved login is left as it
    // was.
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
  // Return does what the step's button would do, except in password_, where it only moves on to
  // the repeat field.
  if (field == YZM_) YZButtonPressed();
  else if (field == password_) rePassword_->setFocus();
  else if (field == rePassword_) submitButtonPressed();
  return true;
}

void FindPassword::mouseReleaseEvent(QMouseEvent *event) {
  AccountFormKit::endEditing(this);
  QWidget::mouseReleaseEvent(event);
}
