/*
 * Builds the registration form in code, checks the input locally and sends it, then lays the
 * profile completion view over itself on success. Construction runs in a fixed order: widgets,
 * scroller, first layout, then the connections, the first captcha request and the early load of
 * the rules page. A tap on the register button goes through refusal(), which names the first
 * problem found, and only a clean form is locked and sent; onRegistReply() unlocks it again. The
 * rules page and the rise for the keyboard each keep their own position state, which resizing and
 * focus changes must leave consistent.
 */
#include "RegistView.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollArea>
#include <QPushButton>
#include <QTextEdit>

#include "AccountFormKit.h"
#include "AddMessageView.h"
#include "HostConfig.h"
#include "NotificationCenter.h"
#include "OverlayViewKit.h"
#include "PageScroll.h"
#include "Screen.h"
#include "RegistrationService.h"
#include "UIAlertViewShow.h"
#include "ViewAnimator.h"

namespace {
// The view rises by this much while the captcha field has the focus. The same amount is added back
// when the focus goes, so both directions must share it.
constexpr int kRegistViewKeyboardRoom = 100;
constexpr double kRegistViewKeyboardSeconds = 0.25;
constexpr double kRulesSlideSeconds = 0.5;
// The form's height: the rules' text box ends 10 points above it.
constexpr int kFormHeight = 455;
const char *kRulesPath = "helper/index?t=MemberRegistrationRules";


QPushButton *systemButton(QWidget *parent, const QString &title, const QRect &frame) {
  auto *b = new QPushButton(title, parent);
  b->setGeometry(frame);
  b->setStyleSheet(QStringLiteral("QPushButton { color: rgb(12,176,50); background: transparent; border: none; }"));
  return b;
}
}  // namespace

RegistView::RegistView(const QRect &frame, QWidget *parent)
    : QWidget(parent), yzmCode_(QStringLiteral("")), yzmBase64_(QStringLiteral("")) {
  setGeometry(frame);
  OverlayViewKit::coverParent(this);
  awakeFromNib();
  // A child widget added to a parent that is already visible stays hidden until it is shown.
  show();
}

RegistView::~RegistView() = default;

void RegistView::awakeFromNib() {
  // The layout that an interface file would hold, built here.
  contentView_ = OverlayViewKit::addContentView(this);
  backButton_ = systemButton(contentView_, QString::fromUtf8("返回"), QRect(5, 20, 60, 30));
  // Each row carries the address of the member it fills, so one loop can make all four fields.
  // Only the two password rows pass true as the last argument. The frames are left empty because
  // layoutParts() sets them from the current width.
  const struct {
    const char *caption, *placeholder;
    int y;
    QLineEdit **field;
  } rows[] = {{"手机号", "请输入手机号", 70, &phoneNumber_},
              {"密码", "请输入6-18位密码", 115, &password_},
              {"确认密码", "请再次输入密码", 160, &repassword_},
              {"验证码", "请输入图中验证码", 205, &YZM_}};
  for (const auto &row : rows) {
    AccountFormKit::label(contentView_, QString::fromUtf8(row.caption), QRect(15, row.y, 70, 35));
    *row.field = AccountFormKit::field(contentView_, QString::fromUtf8(row.placeholder), QRect(),
                                       row.field == &password_ || row.field == &repassword_);
  }
  YZMButton_ = new QPushButton(QString::fromUtf8("获取验证码"), contentView_);
  selectButton_ = new QPushButton(contentView_);
  // refusal() reads the consent from isChecked(), which a button that is not checkable would
  // always answer with false.
  selectButton_->setCheckable(true);
  selectButton_->setGeometry(15, 257, 20, 20);
  // Its words need 112 of 16 px: it takes them about its frame, up to where
  // the link's centred words begin.
  QLabel *agree = AccountFormKit::label(contentView_, QString::fromUtf8("我已阅读并同意"), QRect(42, 252, 110, 30));
  agree->setGeometry(ui::Screen::captionFrame(agree->geometry(), agree).toRect());
  protocolButton_ = systemButton(contentView_, QString::fromUtf8("《会员注册规则》"), QRect(150, 252, 130, 30));
  registButton_ = AccountFormKit::button(contentView_, QString::fromUtf8("注册"), QRect());
  protocolBackGround_ = new QWidget(contentView_);
  protocolText_ = new QTextEdit(protocolBackGround_);
  protocolText_->setReadOnly(true);
  protocolText_->setPlainText(QString::fromUtf8("注册即表示您同意会员注册规则；注册成功后请完成实名激活。"));
  connect(backButton_, &QPushButton::clicked, this, [this] { back(); });
  // Taller than a small window: the form scrolls, on the view's own white.
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  formScroller_ = PageScroll::createPageScroller(this, contentView_);
  layoutParts();
  // Has to come after the building above, since it connects and styles those widgets without
  // testing them for null.
  initializeInterface();
}

// The fields and buttons span the view at its width now; the rules rest just
// below the view, or fill it while shown.
void RegistView::layoutParts() {
  // A layout may be asked for before the form is built. The fields and buttons placed below are
  // all made before protocolText_, so testing that one covers them.
  if (!contentView_ || !protocolText_) return;
  const int w = width(), h = height();
  PageScroll::placePageScroller(formScroller_, rect(), kFormHeight);
  phoneNumber_->setGeometry(85, 70, w - 100, 35);
  password_->setGeometry(85, 115, w - 100, 35);
  repassword_->setGeometry(85, 160, w - 100, 35);
  // With a width of 320 the captcha field spans 85 to 205 and its button 215 to 305, so the row
  // ends at the same right edge as the fields above it.
  YZM_->setGeometry(85, 205, w - 200, 35);
  YZMButton_->setGeometry(w - 105, 205, 90, 35);
  registButton_->setGeometry(15, 300, w - 30, 40);
  protocolBackGround_->setGeometry(15, 355, w - 30, 90);
  protocolText_->setGeometry(5, 5, w - 40, 80);
  // The first layout runs before the rules page exists; protocolWebView() calls this method again
  // once it has made the page and its two buttons.
  if (!protocolWebView_) return;
  if (slide_) {
    // A resize in the middle of a slide ends it where it was going.
    ui::ViewAnimator::cancel(slide_);
    // Takes over what the end of the slide would have done: slide_ back to 0 so that taps work
    // again, and the page hidden if it was on its way down.
    slide_ = 0;
    protocolWebView_->setVisible(rulesShown_);
  }
  protocolWebView_->setGeometry(0, rulesShown_ ? 0 : h, w, h);
  protocolBackButton_->setGeometry(5, h - 40, 60, 30);
  protocolRfreshButton_->setGeometry(w - 65, h - 40, 60, 30);
}

void RegistView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

void RegistView::initializeInterface() {
  connect(protocolButton_, &QPushButton::clicked, this, [this] { protocolButtonPressed(); });
  connect(selectButton_, &QPushButton::clicked, this, [this] { selectButtonPressed(); });
  NotificationCenter::defaultCenter().addObserver(this, OverlayViewKit::kExitToLogin,
                                                  [this](const Notification &) { exittologin(); });
  // Rounds the corners less by rewriting the style that the button already has. If that style
  // holds no "7px", nothing changes.
  registButton_->setStyleSheet(registButton_->styleSheet().replace(QStringLiteral("7px"), QStringLiteral("5px")));
  connect(registButton_, &QPushButton::clicked, this, [this] { regist(); });
  YZMButton_->setStyleSheet(QStringLiteral("QPushButton { border-radius: 3px; border: 1px solid #c8c8c8; }"));
  connect(YZMButton_, &QPushButton::clicked, this, [this] { changeYZM(); });
  protocolText_->setStyleSheet(QStringLiteral("QTextEdit { border-radius: 7px; background: white; }"));
  protocolBackGround_->setStyleSheet(QStringLiteral("background-color: rgba(128,128,128,128);"));
  for (QLineEdit *field : {phoneNumber_, password_, repassword_, YZM_})
    connect(field, &QLineEdit::returnPressed, this, [this, field] { textFieldShouldReturn(field); });
  // Set before the filter is installed, because eventFilter() recognises the captcha field by this
  // pointer alone.
  YZMId_ = YZM_;
  YZM_->installEventFilter(this);
  changeYZM();
  // Called for its side effect: the page is created and starts loading now, so it may be ready by
  // the time the link is tapped.
  protocolWebView();
}

ui::WebView *RegistView::protocolWebView() {
  if (protocolWebView_) return protocolWebView_;
  // A child of this view and not of contentView_, so it does not scroll with the form and can
  // cover the whole view.
  protocolWebView_ = new ui::WebView(this);
  protocolWebView_->setDelegate(this);
  protocolWebView_->loadRequest(QUrl(HostConfig::apiHost() + QString::fromLatin1(kRulesPath)));
  protocolBackButton_ = systemButton(protocolWebView_, QString::fromUtf8("返回"), QRect());
  connect(protocolBackButton_, &QPushButton::clicked, this, [this] { protocolButtonPressed(); });
  protocolRfreshButton_ = systemButton(protocolWebView_, QString::fromUtf8("刷新"), QRect());
  protocolRfreshButton_->hide();
  connect(protocolRfreshButton_, &QPushButton::clicked, this, [this] { refresh_(); });
  // Out of sight until asked for: it loads meanwhile.
  protocolWebView_->hide();
  // Needs both buttons to exist, since layoutParts() places them as soon as there is a web view.
  layoutParts();
  return protocolWebView_;
}

// The refresh button is seen only after a failed load, and goes again once a load finishes.
void RegistView::webViewDidFinishLoad(ui::WebView *) { protocolRfreshButton_->hide(); }

void RegistView::didFailLoadWithError(ui::WebView *, const ui::WebViewError &) { protocolRfreshButton_->show(); }

void RegistView::refresh_() { protocolWebView()->reload(); }

// Serves both the link in the form and the back button on the page: each call turns rulesShown_
// over and slides the page to match. In a view 480 high, opening moves its top from 480 to 0 and
// closing moves it back to 480.
void RegistView::protocolButtonPressed() {
  ui::WebView *web = protocolWebView();
  // Mid-slide taps do nothing.
  if (slide_) return;
  rulesShown_ = !rulesShown_;
  QRect target = web->geometry();
  target.moveTop(rulesShown_ ? 0 : height());
  // The page is hidden while at rest below the view, so it must be visible before it can be seen
  // sliding.
  web->show();
  web->raise();
  const bool shown = rulesShown_;
  QPointer<ui::WebView> slid(web);
  // slide_ stays non-zero until the callback runs, which is what holds off further taps. The page
  // is hidden only after sliding down, not before, and the guarded pointer covers a page destroyed
  // meanwhile.
  slide_ = ui::ViewAnimator::animateFrame(web, target, kRulesSlideSeconds, [this, slid, shown] {
    slide_ = 0;
    if (slid && !shown) slid->hide();
  });
}

void RegistView::selectButtonPressed() {
  // A checkable button flips itself on the click; shown ticked when selected.
  selectButton_->setText(selectButton_->isChecked() ? QStringLiteral("✓") : QString());
}

// ---- captcha ----

void RegistView::changeYZM() {
  RegistrationService::fetchCaptcha(this, [this](const RegistrationService::Captcha &captcha) {
    // A failed fetch leaves the previous image and code in place, so a captcha that came earlier
    // can still be answered.
    if (captcha.failed) return UIAlertViewShow::showAlertWithMessage(QString::fromUtf8("获取失败"));
    // The two strings are replaced together, as they belong to one captcha: refusal() compares the
    // typed text with the code, and regist() sends the Base64 string along with it.
    yzmBase64_ = captcha.yzmBase64;
    yzmCode_ = captcha.yzmCode;
    QPixmap image;
    image.loadFromData(captcha.image);
    // Bytes that do not decode as a picture clear the icon, so the image of an older captcha does
    // not stay beside the new code.
    YZMButton_->setIcon(image.isNull() ? QIcon() : QIcon(image));
    YZMButton_->setIconSize(YZMButton_->size());
    YZMButton_->setText(QString());
  });
}

// ---- registration ----

QString RegistView::refusal() const {
  // Returns the text for the first rule broken, or an empty string when the form may be sent. The
  // order sets what the user hears first: consent, phone, password, repeat, captcha.
  const QString phone = phoneNumber_->text();
  const QString pwd = password_->text();
  if (!selectButton_->isChecked()) return QString::fromUtf8("请阅读并接受会员规则");
  if (phone.size() != 11 || !phone.startsWith(QLatin1Char('1'))) return QString::fromUtf8("请填写正确手机号");
  // Both ends are included: 6 and 18 characters pass, 5 and 19 are refused.
  if (pwd.size() < 6 || pwd.size() > 18) return QString::fromUtf8("密码位数必须大于等于6位小于等于18");
  if (pwd.contains(QLatin1Char(' '))) return QString::fromUtf8("密码不能包含空格");
  if (repassword_->text() != pwd) return QString::fromUtf8("两次输入密码不一致");
  // Before the first captcha arrives both stored strings are empty, and an empty field would equal
  // the empty code; the test on yzmBase64_ refuses that case. The comparison is exact, so upper
  // and lower case matter.
  if (yzmBase64_.isEmpty() || YZM_->text() != yzmCode_) return QString::fromUtf8("验证码错误，请重新获取");
  return QString();
}

void RegistView::setFormTakesInput(bool enabled) {
  // With the button disabled a second tap cannot send the form again while a reply is awaited. The
  // captcha field is not in the list and keeps its state.
  registButton_->setEnabled(enabled);
  for (QLineEdit *field : {phoneNumber_, password_, repassword_}) OverlayViewKit::setUserInteractionEnabled(field, enabled);
}

void RegistView::regist() {
  // Losing the focus sends the view back down through eventFilter() before an alert or the next
  // view appears.
  if (YZM_->hasFocus()) YZM_->clearFocus();
  const QString refused = refusal();
  if (!refused.isEmpty()) return UIAlertViewShow::showAlertWithMessage(refused);
  setFormTakesInput(false);
  // Filled by position: phone, password, typed captcha, repeated password. The captcha comes
  // before the repeat here, unlike in the form.
  const RegistrationService::Form form{phoneNumber_->text(), password_->text(), YZM_->text(), repassword_->text()};
  RegistrationService::registerMobile(this, form, yzmBase64_, [this](qint64 result) { onRegistReply(result); });
}

void RegistView::onRegistReply(qint64 result) {
  // Unlocks for every result, so that after a refusal the user can correct the form and try again.
  // Only the Registered case locks it once more.
  setFormTakesInput(true);
  switch (result) {
    case RegistrationService::Registered:
      // rect() is in this view's own coordinates, so the new child covers it exactly; raising puts
      // it above the form and the rules page.
      AddMessageView::initWithFrame(rect(), phoneNumber_->text(), this)->raise();
      setFormTakesInput(false);
      return UIAlertViewShow::showAlertWithMessage(QString::fromUtf8("操作成功，进入激活"));
    case RegistrationService::AlreadyRegistered:
      return UIAlertViewShow::showAlertWithMessage(QString::fromUtf8("该帐号已经注册请进行登录操作"));
    default: return UIAlertViewShow::showAlertWithMessage(RegistrationService::failureText(result));
  }
}

// ---- closing ----

void RegistView::back() {
  // From here on a kExitToLogin notice no longer reaches exittologin(), which would ask for the
  // login button a second time.
  NotificationCenter::defaultCenter().removeObserver(this, OverlayViewKit::kExitToLogin);
  OverlayViewKit::postShowLoginButton();
  OverlayViewKit::removeFromSuperview(this);
}

void RegistView::exittologin() {
  OverlayViewKit::postShowLoginButton();
  OverlayViewKit::removeFromSuperview(this);
}

// ---- keyboard and touches ----

bool RegistView::textFieldShouldReturn(QLineEdit *field) {
  // Return closes the input only in the captcha field; the other three keep their focus.
  if (field == YZM_) field->clearFocus();
  return true;
}

bool RegistView::eventFilter(QObject *watched, QEvent *event) {
  // The type first, then the identity; the field is reached only as a line
  // edit, and one being destroyed ends the editing as none.
  const QEvent::Type type = event->type();
  if ((type == QEvent::FocusIn || type == QEvent::FocusOut) && watched == YZMId_) {
    // Each focus gained must be paid back by one focus lost, or keyboardShift_ would not return to
    // 0. That is why the last branch moves the view down even when the field can no longer be
    // reached as a line edit.
    if (type == QEvent::FocusIn) textFieldDidBeginEditing(qobject_cast<QLineEdit *>(watched));
    else if (auto *field = qobject_cast<QLineEdit *>(watched)) textFieldDidEndEditing(field);
    else moveBy(kRegistViewKeyboardRoom);
  }
  return QWidget::eventFilter(watched, event);
}

void RegistView::textFieldDidBeginEditing(QLineEdit *field) {
  if (field && field == YZMId_) moveBy(-kRegistViewKeyboardRoom);
}

void RegistView::textFieldDidEndEditing(QLineEdit *field) {
  if (field && field == YZMId_) moveBy(kRegistViewKeyboardRoom);
}

void RegistView::moveBy(int dy) {
  // Measured from where the view rests, so a move that cuts into another lands right.
  if (keyboardShift_ == 0) restTop_ = y();
  // The target comes from the sum of the shifts, not from the current position. Starting at 0,
  // gaining focus aims at -100; if focus is lost when the view has only reached -40, the sum is 0
  // and the target is 0, where adding 100 to the position would give 60.
  keyboardShift_ += dy;
  QRect target = geometry();
  target.moveTop(restTop_ + keyboardShift_);
  ui::ViewAnimator::animateFrame(this, target, kRegistViewKeyboardSeconds);
}

void RegistView::mouseReleaseEvent(QMouseEvent *event) {
  AccountFormKit::endEditing(this);
  // A click on the free area also puts away the short rules text under the register button, not
  // just the keyboard.
  protocolBackGround_->hide();
  QWidget::mouseReleaseEvent(event);
}
