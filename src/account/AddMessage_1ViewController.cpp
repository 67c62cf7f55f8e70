/*
 * Runs profile completion as a full screen: SMS code, identity data, card photo. loadView builds
 * the frame, viewDidLoad fills the three pages and viewDidLayoutSubviews places them. step_
 * governs what is shown: setStep slides to its page, and applyStepState then brings the captions,
 * the back button and the photo into line. Requests carry number_ and answer through a QPointer,
 * as the screen may be closed first. An accepted photo closes the screen and then posts
 * "userDidLogOff".
 */
#include "AddMessage_1ViewController.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "AccountFormKit.h"
#include "AlertController.h"
#include "CameraOpener.h"
#include "CameraPicker.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "LoginManager.h"
#include "MediaInfo.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "OverlayHudAdd.h"
#include "PageStripView.h"
#include "ProfileCompletionService.h"
#include "SmsCodeRequests.h"
#include "SmsCodeService.h"
#include "SmsCountdown.h"
#include "UIAlertControllerShow.h"
#include "UIAlertViewShow.h"
#if __has_include("ProtocolViewController.h")
#include "ProtocolViewController.h"
// Lets the code build without that page; the help button then stays visible but does nothing.
#define HAVE_PROTOCOL_PAGE 1
#endif

namespace {
// Height of the caption row below the top bar. The pages start under both, at 64 + 40 = 104.
constexpr int kStepBarHeight = 40;

}  // namespace

AddMessage_1ViewController::AddMessage_1ViewController() {
  // The lambda looks the button up at each call, since it is not created until
  // initializeUserInterface_1 and is null before that.
  countdown_ = AccountFormKit::smsButtonCountdown(this, [this] { return getYZMButton_; });
}

AddMessage_1ViewController::~AddMessage_1ViewController() = default;

AddMessage_1ViewController *AddMessage_1ViewController::initWithStep(long step, const QString &number,
                                                                      const QString &pwd) {
  auto *vc = new AddMessage_1ViewController;
  // A step outside 0 to 2 becomes 0: 1 stays 1, 3 and -1 give 0. The view is not loaded yet, so
  // setStep just stores the number.
  vc->setStep(step >= 0 && step <= 2 ? step : 0);
  vc->number_ = number;
  vc->pwd_ = pwd;
  vc->countdown_->setSecond(SmsCountdown::kStart);
  return vc;
}

long AddMessage_1ViewController::second() const { return countdown_->second(); }
void AddMessage_1ViewController::setSecond(long second) { countdown_->setSecond(second); }

void AddMessage_1ViewController::loadView() {
  // The top bar and step indicator: back, title, help; the three captions.
  frame_ = AccountFormKit::titledPage(QString::fromUtf8("完善资料"), Qt::white);
  QWidget *root = frame_.root;
  backButton_ = frame_.backButton;
  connect(backButton_, &QPushButton::clicked, this, [this] { backButtonPressed(); });
  helpButton_ = new QPushButton(QString::fromUtf8("帮助"), frame_.bar);
  helpButton_->setStyleSheet(backButton_->styleSheet());
  connect(helpButton_, &QPushButton::clicked, this, [this] { seeDetailOfTessalyButtonPressed(); });

  const char *captions[3] = {"1 验证手机", "2 填写身份", "3 上传证件"};
  for (int i = 0; i < 3; ++i) {
    stepLabels_[i] = AccountFormKit::label(root, QString::fromUtf8(captions[i]), QRect());
    stepLabels_[i]->setAlignment(Qt::AlignCenter);
  }
  stepLine_ = new QWidget(root);
  stepLine_->setStyleSheet(QStringLiteral("background-color: #dddddd;"));

  // Still without pages; viewDidLoad adds them before anything asks for one.
  scrollView_ = new PageStripView(root);
  setView(root);
}

void AddMessage_1ViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // The pages must come first: showPage and the three initializers below all refer to them by
  // index.
  for (int i = 0; i < 3; ++i) scrollView_->addPage();
  // step_ was chosen before the view existed. With 1, for example, the screen opens on the
  // identity page without a slide.
  scrollView_->showPage(int(step_));
  scrollView_->setOnTap([this] { tapGesture(); });
  initializeUserInterface_1();
  initializeUserInterface_2();
  initializeUserInterface_3();
}

// Each step is a page as wide as the screen's page now; only the one shown is visible.
void AddMessage_1ViewController::viewDidLayoutSubviews() {
  // Layout may be asked for before viewDidLoad has built the pages. This button is the last
  // control created, so it stands for all of them.
  if (!submitImageButton_) return;
  const int w = view()->width();
  const int h = view()->height();
  AccountFormKit::placeTitledPage(frame_);
  helpButton_->setGeometry(w - 68, 27, 60, 30);
  // Each width is the next caption's left edge minus its own, so rounding leaves no gap: at 320
  // the edges are 0, 106, 213 and 320, and the widths 106, 107 and 107.
  for (int i = 0; i < 3; ++i)
    stepLabels_[i]->setGeometry(i * w / 3, AccountFormKit::kTopBarHeight, (i + 1) * w / 3 - i * w / 3, kStepBarHeight);
  // One pixel high, on the last row of the caption bar: 64 + 40 - 1 = 103.
  stepLine_->setGeometry(0, AccountFormKit::kTopBarHeight + kStepBarHeight - 1, w, 1);
  const int top = AccountFormKit::kTopBarHeight + kStepBarHeight;
  scrollView_->setGeometry(0, top, w, h - top);

  phoneLabel_->setGeometry(40, 40, w - 80, 20);
  YZMText_->setGeometry(40, 80, w - 180, 30);
  getYZMButton_->setGeometry(w - 130, 80, 100, 30);
  submitYZMButton_->setGeometry(40, 130, w - 80, 40);

  nameCaption_->setGeometry(40, 40, 60, 30);
  nameText_->setGeometry(100, 40, w - 120, 30);
  codeCaption_->setGeometry(40, 80, 60, 30);
  codeText_->setGeometry(100, 80, w - 120, 30);
  submitNCButton_->setGeometry(40, 130, w - 80, 40);

  // Centred on the point (w / 2, 140); at a width of 320 the left top corner is at 100, 80.
  image__->setGeometry(w / 2 - 60, 140 - 60, 120, 120);
  submitImageButton_->setGeometry(40, 240, w - 80, 40);
}

// Also needed the first time: a step set before loading has not touched the captions or the back
// button yet.
void AddMessage_1ViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // Also after the camera has closed: the photo just taken must stay.
  applyStepState(false);
}

void AddMessage_1ViewController::initializeUserInterface_1() {
  QWidget *page = scrollView_->page(0);
  // The number is copied into the label here, so number_ must be set before the view loads, as
  // initWithStep does. A later change would not show.
  phoneLabel_ = AccountFormKit::label(page, number_, QRect(), Qt::gray);
  YZMText_ = AccountFormKit::field(page, QString::fromUtf8("输入验证码"), QRect());
  getYZMButton_ = AccountFormKit::button(page, QString::fromUtf8("获取验证码"), QRect());
  connect(getYZMButton_, &QPushButton::clicked, this, [this] { getYZM_(); });
  submitYZMButton_ = AccountFormKit::button(page, QString::fromUtf8("提交验证"), QRect());
  connect(submitYZMButton_, &QPushButton::clicked, this, [this] { submitYZM(); });
}

void AddMessage_1ViewController::initializeUserInterface_2() {
  QWidget *page = scrollView_->page(1);
  nameCaption_ = AccountFormKit::label(page, QString::fromUtf8("姓    名"), QRect());
  nameText_ = AccountFormKit::field(page, QString::fromUtf8("请输入您的姓名"), QRect());
  codeCaption_ = AccountFormKit::label(page, QString::fromUtf8("证件号"), QRect());
  codeText_ = AccountFormKit::field(page, QString::fromUtf8("请输入您的身份证号"), QRect());
  submitNCButton_ = AccountFormKit::button(page, QString::fromUtf8("提交验证"), QRect());
  connect(submitNCButton_, &QPushButton::clicked, this, [this] { submitNC(); });
}

void AddMessage_1ViewController::initializeUserInterface_3() {
  QWidget *page = scrollView_->page(2);
  image__ = new ui::ImageView(QImage(), page);
  // Half of the 120-pixel side, which makes the picture a circle.
  image__->setCornerRadius(60);
  image__->setCursor(Qt::PointingHandCursor);
  // Taps on the picture arrive in eventFilter, which opens the camera sheet.
  image__->installEventFilter(this);
  showPlaceholder();
  submitImageButton_ = AccountFormKit::button(page, QString::fromUtf8("识别"), QRect());
  connect(submitImageButton_, &QPushButton::clicked, this, [this] { submitImage(submitImageButton_); });
}

bool AddMessage_1ViewController::eventFilter(QObject *watched, QEvent *event) {
  if (watched == image__ && event->type() == QEvent::MouseButtonRelease) {
    takePhoto();
    // The release ends here; other events, and those of other objects, go on to the base class.
    return true;
  }
  return ui::ViewController::eventFilter(watched, event);
}

void AddMessage_1ViewController::showPlaceholder() {
  // The picture and the flag change together: while the placeholder is shown, submitImage must
  // refuse to send it.
  hasPhoto_ = false;
  if (image__) image__->setImage(ui::Image::named(QString::fromLatin1(kPlaceholderImage), QSize(120, 120)));
}

// Does not check the range; callers pass 0 to 2. step_ changes at once, so a press on the back
// button during the half-second slide already acts on the new step.
void AddMessage_1ViewController::setStep(long step) {
  step_ = step;
  // Before loading, storing the number is enough: viewDidLoad opens that page.
  if (!isViewLoaded()) return;
  // The captions change only when the page has arrived.
  scrollView_->slideToPage(int(step_), AccountFormKit::kSlideSeconds, [this] { applyStepState(true); });
}

// Brings the controls into line with step_. clearPhoto is true when a slide has arrived and false
// when the screen merely appears again.
void AddMessage_1ViewController::applyStepState(bool clearPhoto) {
  if (!isViewLoaded()) return;
  // The code page offers no way back.
  backButton_->setVisible(step_ != 0);
  for (int i = 0; i < 3; ++i) {
    QPalette p = stepLabels_[i]->palette();
    p.setColor(QPalette::WindowText, i == step_ ? QColor(Qt::black) : QColor(Qt::lightGray));
    stepLabels_[i]->setPalette(p);
  }
  // Arriving at the photo page starts with no photo, so going back to the identity page and
  // forward again means taking a new one.
  if (step_ == 2 && clearPhoto) showPlaceholder();
}

void AddMessage_1ViewController::backButtonPressed() {
  // From the photo page it returns to the identity page. From the identity page it closes the
  // screen and does not return to the code page, whose number is already verified or was skipped.
  if (step_ == 2) {
    setStep(1);
    return;
  }
  dismissViewController(true);
}

void AddMessage_1ViewController::seeDetailOfTessalyButtonPressed() {
#ifdef HAVE_PROTOCOL_PAGE
  auto *page = new ProtocolViewController;
  page->setShowType(1);
  presentViewController(page, true);
  // A page that could not be presented has no presenter, and nothing else would delete it.
  if (!page->presentingViewController()) delete page;
#endif
}

void AddMessage_1ViewController::getYZM_() {
  // The two addresses let the request fill in what submitYZM later compares and sends.
  SmsCodeRequests::requestProfileCode(this, countdown_.get(), number_, &yzmBase64_, &yzmCode_);
}

void AddMessage_1ViewController::changeYZMButtonTitle() { countdown_->tick(); }

void AddMessage_1ViewController::submitYZM() {
  AccountFormKit::endEditing(view());
  const QString code = YZMText_->text();
  if (code.isEmpty()) return UIAlertViewShow::showAlertWithMessage(QString::fromUtf8("请输入短信验证码"));
  // The text is compared as typed, so a space before or after the code makes it fail. This costs
  // no request.
  if (yzmCode_.isNull() || code != yzmCode_) return UIAlertViewShow::showAlertWithMessage(QString::fromUtf8("验证码错误"));
  QPointer<AddMessage_1ViewController> self(this);
  SmsCodeService::verifyCode(
      number_, code, QString::fromLatin1(SmsCodeService::kProfileKind), yzmBase64_,
      [self](const QVariant &reply, const WebResponse &, const WebError &) {
        if (!self) return;
        // Set to 0 for every reply, accepted or not, unlike the overlay form, which lets an
        // accepted code's count run on.
        self->countdown_->setSecond(0);
        if (SmsCodeService::integerValue(reply) == 1) {
          // The identity page opens from this alert's callback and not straight away. self is
          // tested again there, because the screen may have gone while the alert was up.
          UIAlertControllerShow::showWithMessage(
              QString::fromUtf8("注册成功，是否继续完善资料？(注：如果资料未完善很多功能您将无法使用)"), self.data(), [self] {
                if (self) self->setStep(1);
              });
        } else {
          UIAlertViewShow::showAlertWithMessage(QString::fromUtf8("验证失败,请重试"));
        }
      });
}

void AddMessage_1ViewController::submitNC() {
  AccountFormKit::endEditing(view());
  const QString name = nameText_->text();
  const QString number = codeText_->text();
  // One result comes back, so just one alert appears, and bad input is not sent.
  switch (ProfileCompletionService::checkIdentity(name, number)) {
    case ProfileCompletionService::IdentityCheck::BadName:
      return UIAlertViewShow::showAlertWithMessage(QString::fromUtf8("姓名格式不对"));
    case ProfileCompletionService::IdentityCheck::BadNumber:
      return UIAlertViewShow::showAlertWithMessage(QString::fromUtf8("身份证号错误"));
    case ProfileCompletionService::IdentityCheck::Ok:
      break;
  }
  QPointer<AddMessage_1ViewController> self(this);
  ProfileCompletionService::submitIdentity(
      number_, name, number, [self](const ProfileCompletionService::IdentityOutcome &outcome) {
        if (!self) return;
        using Kind = ProfileCompletionService::IdentityOutcome::Kind;
        // Only an accepted identity moves on. A number already registered gets a message with the
        // phone that holds it, and any other outcome asks for another try; the fields keep their
        // text.
        if (outcome.kind == Kind::Accepted) return self->setStep(2);
        if (outcome.kind == Kind::Taken)
          return UIAlertViewShow::showAlertWithMessage(QStringLiteral("该身份证已被 %1 注册").arg(outcome.takenByPhone));
        UIAlertViewShow::showAlertWithMessage(QString::fromUtf8("提交失败，请重新提交"));
      });
}

void AddMessage_1ViewController::takePhoto() {
  AccountFormKit::endEditing(view());
  auto *sheet = new ui::AlertController(QString::fromUtf8("拍摄身份证正面照片"), QString(), ui::AlertController::Style::ActionSheet);
  QPointer<AddMessage_1ViewController> self(this);
  sheet->addAction(ui::AlertAction(QString::fromUtf8("照相"), ui::AlertAction::Style::Default, [self] {
    if (self) self->actionSheetClickedButtonAtIndex(0);
  }));
  sheet->addAction(ui::AlertAction(QString::fromUtf8("不用了"), ui::AlertAction::Style::Cancel, [self] {
    if (self) self->actionSheetClickedButtonAtIndex(1);
  }));
  presentViewController(sheet, true);
  // Deletes the sheet when its presentation was refused, as nothing else would.
  if (!sheet->presentingViewController()) delete sheet;
}

void AddMessage_1ViewController::actionSheetClickedButtonAtIndex(int index) {
  // Index 0 is the camera; the cancel action sends 1, which does nothing.
  if (index == 0) pickImageFromCamera();
}

void AddMessage_1ViewController::pickImageFromCamera() {
  CameraOpener::Options options;
  // Both delegate methods below call setCanShowLoginViewControllerView(true) once the camera has
  // closed. Another way of closing it would need that call as well.
  options.holdsForcedLogOff = true;
  if (CameraPicker *picker = CameraOpener::open(this, this, options)) imagePicker_ = picker;
}

void AddMessage_1ViewController::imagePickerController(QObject *, const QVariant &info) {
  const QImage photo = MediaInfo::originalImage(info.toMap());
  // With no usable picture the previous one and hasPhoto_ stay; the camera closes all the same.
  if (!photo.isNull() && image__) {
    image__->setImage(photo);
    hasPhoto_ = true;
  }
  // The screen then appears again through viewWillAppear, which leaves the new photo in place.
  dismissViewController(true, [] { LoginManager::sharedManager()->setCanShowLoginViewControllerView(true); });
}

void AddMessage_1ViewController::imagePickerControllerDidCancel(QObject *) {
  dismissViewController(true, [] { LoginManager::sharedManager()->setCanShowLoginViewControllerView(true); });
}

void AddMessage_1ViewController::tapGesture() { AccountFormKit::endEditing(view()); }

void AddMessage_1ViewController::submitImage(QPushButton *sender) {
  // image__ holds the placeholder until a photo is taken, and without this test that picture would
  // be submitted.
  if (!hasPhoto_) return UIAlertViewShow::showAlertWithMessage(QString::fromUtf8("请拍摄您的证件"));
  if (sender) sender->setEnabled(false);
  OverlayHudAdd::showWithMessage(QString::fromUtf8("正在核对信息，请耐心等待..."));
  QPointer<AddMessage_1ViewController> self(this);
  // Watched separately from the screen, since sender may be null or be deleted before the reply.
  QPointer<QPushButton> button(sender);
  ProfileCompletionService::submitPhoto(
      number_, image__->image(), [self, button](const ProfileCompletionService::PhotoOutcome &outcome) {
        // The hint and the button are dealt with before self is tested, so the hint does not stay
        // up over whatever follows a closed screen.
        ui::OverlayHud::dismiss();
        if (button) button->setEnabled(true);
        if (!self) return;
        using Kind = ProfileCompletionService::PhotoOutcome::Kind;
        // Just Accepted gets past this switch. The other outcomes leave the screen open with the
        // photo kept, ready to be sent again.
        switch (outcome.kind) {
          case Kind::NotJson: return self->showHint(QString::fromUtf8("网络错误"));
          case Kind::RequestFailed: return UIAlertViewShow::showAlertWithMessage(outcome.errorText);
          case Kind::Rejected: return UIAlertViewShow::showAlertWithMessage(QString::fromUtf8("失败,身份证识别失败"));
          case Kind::Accepted: break;
        }
        UIAlertViewShow::showAlertWithMessage(QString::fromUtf8("信息提交成功!"));
        // The notification is posted after the screen has closed, and the callback captures
        // nothing, so it does not need the screen to be alive.
        self->dismissViewController(true, [] {
          NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("userDidLogOff"));
        });
      });
}
