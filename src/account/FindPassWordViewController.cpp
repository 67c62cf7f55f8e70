/*
 * Drives the three recovery pages from service callbacks. A code that verifies leads either
 * straight to the password page or first to a lookup of the registered identity, whose answer
 * fills the second page before it slides in. The service object keeps its state between the
 * requests, so the steps have to run in order on the same instance. Input is checked locally
 * before the service is asked. Callbacks hold a guarded pointer, because the page can be closed
 * while a request is under way, and the busy HUD must come down even then.
 */
#include "FindPassWordViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "AccountFormKit.h"
#include "Manager.h"
#include "PageStripView.h"
#include "SmsCodeRequests.h"
#include "SmsCountdown.h"
#include "StatusHud.h"
#include "UIAlertViewShow.h"

namespace {
}  // namespace

FindPassWordViewController::FindPassWordViewController() {
  // The button is passed as a function because it does not exist yet: initializeUserInterface_1
  // creates it after the view loads, and the countdown looks it up when needed.
  countdown_ = AccountFormKit::smsButtonCountdown(this, [this] { return getYZMButton_; });
}

FindPassWordViewController::~FindPassWordViewController() = default;

long FindPassWordViewController::second() const { return countdown_->second(); }
void FindPassWordViewController::setSecond(long second) { countdown_->setSecond(second); }

// Builds the frame and an empty page strip; the pages and their fields follow in viewDidLoad.
void FindPassWordViewController::loadView() {
  frame_ = AccountFormKit::titledPage(QString::fromUtf8("找回密码"), QColor(246, 246, 246));
  QWidget *root = frame_.root;
  backButton_ = frame_.backButton;
  connect(backButton_, &QPushButton::clicked, this, [this] { backButtonPressed(); });

  scrollView_ = new PageStripView(root);
  setView(root);
}

void FindPassWordViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // The pages must exist before the three initialize calls, which fetch them by index 0, 1 and 2.
  for (int i = 0; i < 3; ++i) scrollView_->addPage();
  scrollView_->setOnTap([this] { tapAction(); });
  initializeUserInterface_1();
  initializeUserInterface_2();
  initializeUserInterface_3();
}

// Each step is a page as wide as the screen's page now; only the one shown is visible.
void FindPassWordViewController::viewDidLayoutSubviews() {
  // This button is the last of the placed parts to be created, so once it exists all the others do
  // too. An earlier layout pass has nothing to place.
  if (!confirmButton_) return;
  const int w = view()->width();
  const int h = view()->height();
  AccountFormKit::placeTitledPage(frame_);
  scrollView_->setGeometry(0, AccountFormKit::kTopBarHeight, w, h - AccountFormKit::kTopBarHeight);
  // Both frames are templates with y 0 that place moves down. On a page 375 wide, row starts at 40
  // and is 295 wide, and small starts at 187 - 40 = 147.
  const QRect row(40, 0, w - 80, 30);
  const QRect small(w / 2 - 40, 0, 80, 30);
  auto place = [](QWidget *part, QRect frame, int y) { part->setGeometry(frame.translated(0, y)); };
  // The same heights recur below because the parts belong to different pages, each with its own
  // origin.
  for (QLabel *caption : stepCaptions_) place(caption, row, 40);
  place(numberText_, row, 80);
  place(getYZMButton_, small, 130);
  place(YZMText_, row, 180);
  place(verifyButton_, small, 230);
  place(SnumberLabel_, row, 80);
  place(SCodeLabel_, row, 130);
  place(codeText_, row, 180);
  place(checkButton_, small, 230);
  place(PWDText_, row, 80);
  place(RePWDText_, row, 130);
  place(confirmButton_, small, 180);
}

void FindPassWordViewController::initializeUserInterface_1() {
  QWidget *page = scrollView_->page(0);
  // The empty frames here and on the other two pages are filled in by viewDidLayoutSubviews.
  stepCaptions_[0] = AccountFormKit::label(page, QString::fromUtf8("第一步 验证手机"), QRect());
  numberText_ = AccountFormKit::field(page, QString::fromUtf8("请输入手机号码"), QRect());
  getYZMButton_ = AccountFormKit::button(page, QString::fromUtf8("获取验证码"), QRect());
  connect(getYZMButton_, &QPushButton::clicked, this, [this] { getYZM(); });
  YZMText_ = AccountFormKit::field(page, QString::fromUtf8("请输入手机验证码"), QRect());
  verifyButton_ = AccountFormKit::button(page, QString::fromUtf8("验证手机"), QRect());
  connect(verifyButton_, &QPushButton::clicked, this, [this] { submiteYZM(); });
}

void FindPassWordViewController::initializeUserInterface_2() {
  QWidget *page = scrollView_->page(1);
  stepCaptions_[1] = AccountFormKit::label(page, QString::fromUtf8("第二步 验证身份"), QRect());
  // Both texts are samples; lookUpRegisteredIdentity replaces them with the registered name and
  // number before it moves to this page.
  SnumberLabel_ = AccountFormKit::label(page, QStringLiteral("138****0000"), QRect(), Qt::darkGray);
  SCodeLabel_ = AccountFormKit::label(page, QStringLiteral("1101**********0000"), QRect(), Qt::darkGray);
  codeText_ = AccountFormKit::field(page, QString::fromUtf8("请输入证件号码"), QRect());
  checkButton_ = AccountFormKit::button(page, QString::fromUtf8("验证"), QRect());
  connect(checkButton_, &QPushButton::clicked, this, [this] { submitCode(); });
}

void FindPassWordViewController::initializeUserInterface_3() {
  QWidget *page = scrollView_->page(2);
  stepCaptions_[2] = AccountFormKit::label(page, QString::fromUtf8("第三步 新密码"), QRect());
  PWDText_ = AccountFormKit::field(page, QString::fromUtf8("请输入六位以上新密码"), QRect(), true);
  RePWDText_ = AccountFormKit::field(page, QString::fromUtf8("请再次输入密码"), QRect(), true);
  confirmButton_ = AccountFormKit::button(page, QString::fromUtf8("确定"), QRect());
  connect(confirmButton_, &QPushButton::clicked, this, [this] { submitPWD(); });
  // Aligns the captions of all three pages, so it has to wait until the third has been created.
  for (QLabel *caption : stepCaptions_) caption->setAlignment(Qt::AlignCenter);
}

// The step doubles as the page index, 0 to 2. Before the view is loaded there is no strip to
// slide, so the number is just stored.
void FindPassWordViewController::setStep(long step) {
  step_ = step;
  if (isViewLoaded()) scrollView_->slideToPage(int(step_), AccountFormKit::kSlideSeconds, {});
}

void FindPassWordViewController::changeYZMButtonTitle() { countdown_->tick(); }

void FindPassWordViewController::getYZM() {
  const QString phone = numberText_->text();
  // A number that fails the check stops here, before a code is requested or the focus moves.
  if (!Manager::validateMobile(phone)) return UIAlertViewShow::showAlertWithMessage("请输入正确的手机号");
  YZMText_->setFocus();
  // The countdown is lent as a plain pointer; this page goes on owning it.
  SmsCodeRequests::requestRecoveryCode(this, service_, countdown_.get(), phone, YZMText_);
}

void FindPassWordViewController::submiteYZM() {
  AccountFormKit::endEditing(view());
  const QString code = YZMText_->text();
  // A code turned down here never reaches the server, and the page stays on the first step.
  if (!SmsCodeRequests::acceptRecoveryCode(service_, code)) return;
  QPointer<FindPassWordViewController> self(this);
  service_.verify(numberText_->text(), code, [self](PasswordRecoveryService::VerifyOutcome outcome) {
    // The HUD does not belong to the page, so it is hidden even when the page is gone.
    if (!self) return ui::StatusHud::hideStatus();
    switch (outcome) {
      case PasswordRecoveryService::VerifyOutcome::SkipIdentity:
        ui::StatusHud::hideStatus();
        // Jumps from step 0 to step 2, past the identity page.
        return self->setStep(2);
      case PasswordRecoveryService::VerifyOutcome::NeedIdentity:
        // The HUD stays up until the registered identity has come.
        return self->lookUpRegisteredIdentity();
      case PasswordRecoveryService::VerifyOutcome::Failed:
        UIAlertViewShow::showAlertWithMessage("验证失败,请重试");
        return ui::StatusHud::hideStatus();
    }
  });
}

void FindPassWordViewController::lookUpRegisteredIdentity() {
  QPointer<FindPassWordViewController> self(this);
  service_.fetchRegisteredIdentity([self](const PasswordRecoveryService::RegisteredIdentity &identity) {
    using Kind = PasswordRecoveryService::RegisteredIdentity::Kind;
    if (self) {
      if (identity.kind == Kind::Found) {
        // The labels are filled before the slide, so the member does not see the sample texts.
        self->SnumberLabel_->setText(QStringLiteral("注册人姓名:%1").arg(identity.name));
        self->SCodeLabel_->setText(QStringLiteral("注册证件号:%1").arg(identity.code));
        ui::StatusHud::hideStatus();
        self->setStep(1);
      } else if (identity.kind == Kind::Refused) {
        ui::StatusHud::hideStatus();
        UIAlertViewShow::showAlertWithMessage("请重新获取验证码重试");
        // The code was turned down, so the countdown is set to zero and the typed code cleared for
        // a fresh request on the first page.
        self->countdown_->setSecond(0);
        self->YZMText_->clear();
      } else {
        UIAlertViewShow::showAlertWithMessage("操作失败");
      }
    }
    // Reached on every path. It is the one call that hides the HUD when the page is gone or the
    // lookup failed in some other way.
    ui::StatusHud::hideStatus();
  });
}

// Checks the form of the number first and then lets the service decide whether it is the right
// one. On a refusal the page and the typed number stay as they are for another try.
void FindPassWordViewController::submitCode() {
  AccountFormKit::endEditing(view());
  const QString number = codeText_->text();
  if (!Manager::validateIdentityCard(number)) return UIAlertViewShow::showAlertWithMessage("请输入正确的身份证号码");
  QPointer<FindPassWordViewController> self(this);
  service_.checkIdentity(number, [self](bool passed) {
    if (!self) return;
    if (passed) self->setStep(2);
    else UIAlertViewShow::showAlertWithMessage("身份证号有误");
  });
}

void FindPassWordViewController::submitPWD() {
  AccountFormKit::endEditing(view());
  const QString password = PWDText_->text();
  const QString repeat = RePWDText_->text();
  // A local check that needs no request: the first two results end the method, and Ok alone goes
  // on to the change.
  switch (PasswordRecoveryService::checkNewPassword(password, repeat)) {
    case PasswordRecoveryService::PasswordCheck::TooShort: return UIAlertViewShow::showAlertWithMessage("密码位数须大于6");
    case PasswordRecoveryService::PasswordCheck::Mismatch: return UIAlertViewShow::showAlertWithMessage("两次密码输入不一致");
    case PasswordRecoveryService::PasswordCheck::Ok: break;
  }
  QPointer<FindPassWordViewController> self(this);
  service_.changePassword(password, repeat, [self](const PasswordRecoveryService::ChangeOutcome &outcome) {
    if (outcome.requestFailed) UIAlertViewShow::showAlertWithMessage("修改失败");
    if (!outcome.changed) return UIAlertViewShow::showAlertWithMessage("修改失败,请重试");
    // Shown even if the page has been closed, since the password has changed all the same; the
    // dismissal below needs the page to be there.
    UIAlertViewShow::showAlertWithMessage("修改成功,去登录吧");
    if (self) self->dismissViewController(true);
  });
}

void FindPassWordViewController::backButtonPressed() { dismissViewController(true); }

void FindPassWordViewController::tapAction() { AccountFormKit::endEditing(view()); }
