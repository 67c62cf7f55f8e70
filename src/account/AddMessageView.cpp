/*
 * Lays a three-page form over another view and leads the user through the SMS code, the identity
 * data and the card photo. The constructor builds and places the widgets, and layoutParts places
 * them again after a resize. An accepted reply normally opens the next page through moveToPage,
 * while jumpToSecondStep enters at the identity page. Replies reach the view through a QPointer,
 * because it may be gone before they arrive. Closing posts notifications and then removes the
 * view, and jump_ decides which notifications are posted.
 */
#include "AddMessageView.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "AccountFormKit.h"
#include "AlertController.h"
#include "CameraOpener.h"
#include "CameraPicker.h"
#include "MediaInfo.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "OverlayViewKit.h"
#include "PageStripView.h"
#include "ProfileCompletionService.h"
#include "SmsCodeRequests.h"
#include "SmsCodeService.h"
#include "SmsCountdown.h"
#include "StatusHud.h"
#include "UIAlertViewShow.h"
#include "ViewController.h"

namespace {
constexpr int kCaptionHeight = 40;
// Half of this is also the corner radius that makes the photo button round: 120 / 2 = 60.
constexpr int kPhotoSide = 120;

void setCaptionColor(QLabel *label, const QColor &color) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
}
}  // namespace

AddMessageView *AddMessageView::initWithFrame(const QRect &frame, const QString &telephoneNumber, QWidget *parent) {
  return new AddMessageView(frame, telephoneNumber, parent);
}

AddMessageView::AddMessageView(const QRect &frame, const QString &number, QWidget *parent)
    : QWidget(parent), numberStr_(number), yzmCode_(QStringLiteral("")), yzmBase64_(QStringLiteral("")) {
  setGeometry(frame);
  OverlayViewKit::coverParent(this);
  // Passes the address of getYZMButton_, not its value: the pointer is still null here and is
  // filled by awakeFromNib on the next line.
  countdown_ = OverlayViewKit::buttonCountdown(this, &getYZMButton_);
  awakeFromNib();
  // Qt keeps a child hidden when it is added to a parent already on screen, until it is shown
  // explicitly.
  show();
}

AddMessageView::~AddMessageView() = default;

long AddMessageView::times() const { return countdown_->second(); }

void AddMessageView::awakeFromNib() {
  // The layout that an interface file would hold, built here: one page of
  // the strip a step.
  contentView_ = OverlayViewKit::addContentView(this);
  // Controls with a full QRect here keep a place that does not depend on the width; those with an
  // empty one get theirs from layoutParts.
  exitButton_ = AccountFormKit::button(contentView_, QString::fromUtf8("返回"), QRect(8, 8, 60, 30));
  exitToLoginButton_ = AccountFormKit::button(contentView_, QString::fromUtf8("去登录"), QRect());
  const char *captions[3] = {"1 验证手机", "2 填写身份", "3 上传证件"};
  for (int i = 0; i < 3; ++i) {
    step_[i] = AccountFormKit::label(contentView_, QString::fromUtf8(captions[i]), QRect());
    step_[i]->setAlignment(Qt::AlignCenter);
  }
  scrollView_ = new PageStripView(contentView_);
  for (int i = 0; i < 3; ++i) scrollView_->addPage();
  QWidget *phone = scrollView_->page(0), *identity = scrollView_->page(1), *photo = scrollView_->page(2);
  telephoneNumber_ = AccountFormKit::label(phone, QString(), QRect(), Qt::gray);
  DXYZMText_ = AccountFormKit::field(phone, QString::fromUtf8("输入验证码"), QRect());
  getYZMButton_ = AccountFormKit::button(phone, QString::fromUtf8("获取验证码"), QRect());
  YZButton_ = AccountFormKit::button(phone, QString::fromUtf8("提交验证"), QRect());
  AccountFormKit::label(identity, QString::fromUtf8("姓    名"), QRect(40, 40, 60, 30));
  nameText_ = AccountFormKit::field(identity, QString::fromUtf8("请输入您的姓名"), QRect());
  AccountFormKit::label(identity, QString::fromUtf8("证件号"), QRect(40, 80, 60, 30));
  codeText_ = AccountFormKit::field(identity, QString::fromUtf8("请输入您的身份证号"), QRect());
  baseMsgButton_ = AccountFormKit::button(identity, QString::fromUtf8("提交验证"), QRect());
  takePhotoButton_ = AccountFormKit::button(photo, QString::fromUtf8("拍照"), QRect());
  submiteButton_ = AccountFormKit::button(photo, QString::fromUtf8("识别"), QRect());
  connect(exitButton_, &QPushButton::clicked, this, [this] { EXIT(); });
  connect(exitToLoginButton_, &QPushButton::clicked, this, [this] { exittologin(); });
  // Both calls need every control to exist, so a new control has to be created above them.
  layoutParts();
  initializeInterface();
}

// The step captions share the width; each step is a page as wide as the
// view now, and only the one shown is visible.
void AddMessageView::layoutParts() {
  // A resize may arrive before the controls exist. submiteButton_ is the last one created, so once
  // it is set the others are too; a control created after it would not be covered by this test.
  if (!submiteButton_) return;
  const int w = width();
  contentView_->setGeometry(rect());
  exitToLoginButton_->setGeometry(w - 68, 8, 60, 30);
  // Integer division: at a width of 320 the captions start at 0, 106 and 213 and are 106 wide,
  // which leaves the last pixel uncovered.
  for (int i = 0; i < 3; ++i) step_[i]->setGeometry(i * w / 3, 44, w / 3, kCaptionHeight);
  const int top = 44 + kCaptionHeight;
  scrollView_->setGeometry(0, top, w, height() - top);
  telephoneNumber_->setGeometry(40, 40, w - 80, 20);
  DXYZMText_->setGeometry(40, 80, w - 180, 30);
  // At a width of 320 the code field spans 40 to 180 and this button 190 to 290, so a gap of 10
  // stays between them at other widths too.
  getYZMButton_->setGeometry(w - 130, 80, 100, 30);
  YZButton_->setGeometry(40, 130, w - 80, 40);
  nameText_->setGeometry(100, 40, w - 120, 30);
  codeText_->setGeometry(100, 80, w - 120, 30);
  baseMsgButton_->setGeometry(40, 130, w - 80, 40);
  takePhotoButton_->setGeometry(int(0.5 * w) - kPhotoSide / 2, 80, kPhotoSide, kPhotoSide);
  submiteButton_->setGeometry(40, 240, w - 80, 40);
}

void AddMessageView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

// Sets the starting state and connects the controls. It must run once per view: a second run would
// add every connection again, and one click would then send two requests.
void AddMessageView::initializeInterface() {
  isTaken_ = false;
  telephoneNumber_->setText(numberStr_);
  scrollView_->setOnTap([this] { AccountFormKit::endEditing(this); });
  connect(YZButton_, &QPushButton::clicked, this, [this] { YZButtonPressed(); });
  connect(submiteButton_, &QPushButton::clicked, this, [this] { submitButtonPressed(); });
  connect(getYZMButton_, &QPushButton::clicked, this, [this] { getYZMButtonPressed(); });
  connect(takePhotoButton_, &QPushButton::clicked, this, [this] { takeAPhoto(); });
  connect(baseMsgButton_, &QPushButton::clicked, this, [this] { baseMsgButtonPressed(); });
  for (QLineEdit *field : {DXYZMText_, nameText_, codeText_})
    connect(field, &QLineEdit::returnPressed, this, [this, field] { textFieldShouldReturn(field); });
  // Round photo button; the other buttons get corner radius 5.
  takePhotoButton_->setStyleSheet(takePhotoButton_->styleSheet().replace(QStringLiteral("border-radius: 7px"),
                                                                         QStringLiteral("border-radius: %1px").arg(kPhotoSide / 2)));
  // The replacement works on the exact text that AccountFormKit::button puts in the style sheet.
  // If that spelling changed, nothing would be replaced and no error would appear. The same holds
  // for the photo button above.
  for (QPushButton *b : {YZButton_, getYZMButton_, submiteButton_, baseMsgButton_})
    b->setStyleSheet(b->styleSheet().replace(QStringLiteral("border-radius: 7px"), QStringLiteral("border-radius: 5px")));
}

// Takes 0, 1 or 2 and does not check it. page_ and the captions change at once, while the page
// itself is still sliding, so page() already answers the new page during the slide.
void AddMessageView::moveToPage(int page) {
  page_ = page;
  const QColor grey = QColor::fromRgbF(0.6, 0.6, 0.6);
  for (int i = 0; i < 3; ++i) setCaptionColor(step_[i], i == page ? QColor(Qt::black) : grey);
  scrollView_->slideToPage(page, AccountFormKit::kSlideSeconds, {});
}

// Opens the form at the identity page for a number that needs no SMS step. Setting jump_ to 1
// reverses the form's part in "exittologin": it no longer posts that notification when it leaves
// but listens for it, and closes through back() when someone else posts it.
void AddMessageView::jumpToSecondStep() {
  jump_ = 1;
  NotificationCenter::defaultCenter().addObserver(this, OverlayViewKit::kExitToLogin,
                                                  [this](const Notification &) { back(); });
  moveToPage(1);
}

// Does not post "exittologin", since it runs in answer to that very notification.
void AddMessageView::back() {
  ui::StatusHud::hideStatus();
  OverlayViewKit::postShowLoginButton();
  OverlayViewKit::removeFromSuperview(this);
}

// The removal stands last, so nothing here uses the view after it.
void AddMessageView::leave(bool exitToLogin) {
  ui::StatusHud::hideStatus();
  OverlayViewKit::postShowLoginButton();
  if (exitToLogin) OverlayViewKit::postExitToLogin();
  OverlayViewKit::removeFromSuperview(this);
}

// With jump_ at 0 both notifications go out; after jumpToSecondStep it is 1 and just
// "showLoginButton" does. The two exit buttons therefore act alike.
void AddMessageView::EXIT() { leave(jump_ == 0); }

void AddMessageView::exittologin() { leave(jump_ == 0); }

// Return in the code field or the identity-number field acts like that page's submit button; in
// the name field it moves on to the number. The connection ignores the result.
bool AddMessageView::textFieldShouldReturn(QLineEdit *field) {
  if (field == DXYZMText_) YZButtonPressed();
  else if (field == nameText_) codeText_->setFocus();
  else if (field == codeText_) baseMsgButtonPressed();
  return true;
}

void AddMessageView::mouseReleaseEvent(QMouseEvent *event) {
  AccountFormKit::endEditing(this);
  QWidget::mouseReleaseEvent(event);
}

ui::ViewController *AddMessageView::viewController() { return OverlayViewKit::viewController(this); }

// ---- SMS code ----

void AddMessageView::getYZMButtonPressed() {
  // Hands over the addresses of both strings so that the request can fill them. Until yzmCode_ has
  // a value, YZButtonPressed turns down whatever is typed.
  SmsCodeRequests::requestProfileCode(this, countdown_.get(), numberStr_, &yzmBase64_, &yzmCode_);
}

void AddMessageView::YZButtonPressed() {
  AccountFormKit::endEditing(this);
  const QString code = DXYZMText_->text();
  if (code.isEmpty()) return UIAlertViewShow::showAlertWithMessage("请输入短信验证码");
  // Compared here first, so a mistyped code costs no request. A match is still sent on, and the
  // reply decides.
  if (yzmCode_.isEmpty() || code != yzmCode_) return UIAlertViewShow::showAlertWithMessage("验证码错误");
  QPointer<AddMessageView> self(this);
  SmsCodeService::verifyCode(numberStr_, code, QString::fromLatin1(SmsCodeService::kProfileKind), yzmBase64_,
                             [self](const QVariant &reply, const WebResponse &, const WebError &) {
                               if (!self) return;
                               // Accepted: the next page while the count goes on to its end.
                               if (SmsCodeService::integerValue(reply) == 1) return self->moveToPage(1);
                               // Reached for any reply that is not 1. The response and error
                               // arguments are not looked at, so a failed connection gets the same
                               // message as a refused code.
                               self->countdown_->setSecond(0);
                               UIAlertViewShow::showAlertWithMessage("验证失败,请重试");
                             });
}

// ---- identity ----

void AddMessageView::baseMsgButtonPressed() {
  AccountFormKit::endEditing(this);
  const QString name = nameText_->text();
  const QString idNumber = codeText_->text();
  // The check gives one result, so a single alert appears even when both fields are wrong, and
  // nothing is sent.
  const auto check = ProfileCompletionService::checkIdentity(name, idNumber);
  if (check == ProfileCompletionService::IdentityCheck::BadName) return UIAlertViewShow::showAlertWithMessage("姓名格式不对");
  if (check == ProfileCompletionService::IdentityCheck::BadNumber) return UIAlertViewShow::showAlertWithMessage("身份证号格式不对");
  QPointer<AddMessageView> self(this);
  ProfileCompletionService::submitIdentity(numberStr_, name, idNumber,
                                           [self](const ProfileCompletionService::IdentityOutcome &outcome) {
                                             if (!self) return;
                                             using Kind = ProfileCompletionService::IdentityOutcome::Kind;
                                             if (outcome.kind == Kind::Accepted) return self->moveToPage(2);
                                             UIAlertViewShow::showAlertWithMessage(
                                                 outcome.kind == Kind::Taken
                                                     ? QStringLiteral("该身份证已被 %1 注册").arg(outcome.takenByPhone)
                                                     : QString::fromUtf8("提交失败，请重新提交"));
                                           });
}

// ---- photo ----

void AddMessageView::takeAPhoto() {
  AccountFormKit::endEditing(this);
  ui::ViewController *owner = viewController();
  // The sheet needs a view controller to present it; without one the tap does nothing.
  if (!owner) return;
  auto *sheet = new ui::AlertController(QString::fromUtf8("拍摄身份证正面照片"), QString(), ui::AlertController::Style::ActionSheet);
  QPointer<AddMessageView> self(this);
  sheet->addAction(ui::AlertAction(QString::fromUtf8("照相"), ui::AlertAction::Style::Default, [self] {
    if (self) self->actionSheetClickedButtonAtIndex(0);
  }));
  sheet->addAction(ui::AlertAction(QString::fromUtf8("不用了"), ui::AlertAction::Style::Cancel, [] {}));
  owner->presentViewController(sheet, true);
  // If the presentation was refused, the sheet has no presenter and nothing else would delete it.
  if (!sheet->presentingViewController()) delete sheet;
}

void AddMessageView::actionSheetClickedButtonAtIndex(int index) {
  if (index != 0) return;
  ui::ViewController *owner = viewController();
  CameraOpener::Options options;
  options.presented = [owner] {
    if (owner->navigationController()) owner->navigationController()->setNavigationBarHidden(true);
  };
  // A null result leaves picker_ as it was.
  if (CameraPicker *picker = CameraOpener::open(owner, this, options)) picker_ = picker;
}

void AddMessageView::closePicker() {
  if (!picker_) return;
  // Read before the dismissal, because the callback runs afterwards, when the picker may no longer
  // know its presenter. The callback hides the navigation bar again once the camera has gone.
  ui::ViewController *owner = picker_->presentingViewController();
  picker_->dismissViewController(true, [owner] {
    if (owner && owner->navigationController()) owner->navigationController()->setNavigationBarHidden(true);
  });
}

void AddMessageView::imagePickerController(QObject *, const QVariant &info) {
  const QImage image = MediaInfo::originalImage(info.toMap());
  // Without a usable image the earlier photo and isTaken_ stay as they were; the camera closes in
  // both cases.
  if (!image.isNull()) {
    photo_ = image;
    takePhotoButton_->setIcon(QIcon(QPixmap::fromImage(image)));
    // The icon takes the button's whole size and the text goes, so the picture stands in place of
    // the caption.
    takePhotoButton_->setIconSize(takePhotoButton_->size());
    takePhotoButton_->setText(QString());
    isTaken_ = true;
  }
  closePicker();
}

void AddMessageView::imagePickerControllerDidCancel(QObject *) { closePicker(); }

void AddMessageView::submitButtonPressed() {
  if (!isTaken_) return UIAlertViewShow::showAlertWithMessage("请拍照");
  AccountFormKit::endEditing(this);
  // In Qt a child disabled by itself stays disabled when its parent is enabled again. The reply
  // therefore has to undo all three calls, not just the one on the view.
  takePhotoButton_->setEnabled(false);
  submiteButton_->setEnabled(false);
  ui::StatusHud::showBusyTextPassThrough(QString::fromUtf8("正在核对信息，请耐心等待..."), false);
  setEnabled(false);
  QPointer<AddMessageView> self(this);
  ProfileCompletionService::submitPhoto(numberStr_, photo_, [self](const ProfileCompletionService::PhotoOutcome &out) {
    // Comes before the test of self: the busy text is not part of this view and would stay up if
    // the form had been closed meanwhile.
    ui::StatusHud::hideStatus();
    if (!self) return;
    self->takePhotoButton_->setEnabled(true);
    self->submiteButton_->setEnabled(true);
    self->setEnabled(true);
    using Kind = ProfileCompletionService::PhotoOutcome::Kind;
    // Ends without a message; the form is usable again and the photo is kept for another try.
    if (out.kind == Kind::NotJson) return;
    if (out.kind == Kind::RequestFailed) return UIAlertViewShow::showAlertWithMessage(out.errorText);
    if (out.kind == Kind::Rejected) return UIAlertViewShow::showAlertWithMessage("失败,身份证识别失败");
    UIAlertViewShow::showAlertWithMessage("成功,去登录吧");
    OverlayViewKit::postShowLoginButton();
    // A form opened at the identity page closes here and does not post "exittologin".
    if (self->jump_ == 1) return OverlayViewKit::removeFromSuperview(self);
    // An observer may close the form while this is being posted, which is why self is tested once
    // more below.
    OverlayViewKit::postExitToLogin();
    // Over a view that does not close on "exittologin" the form would stay
    // up, finished, with nothing left to do: it goes all the same.
    if (self) OverlayViewKit::removeFromSuperview(self);
  });
}
