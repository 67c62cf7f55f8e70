/*
 * Runs the registration form from its controls to the handoff. viewDidLoad builds the controls
 * without frames, hooks up their events and asks for the first captcha; viewDidLayoutSubviews then
 * sizes them for the page's width. A press on 注册 goes through the checks in registButtonPressed to
 * regist, and the reply comes back to onRegistReply, which shows an alert, closes the screen or
 * does both in turn. The captcha's header text is kept beside its picture, because it has to go
 * out with the form.
 */
#include "RegistViewController.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include "AccountFormKit.h"
#include "Application.h"
#include "Manager.h"
#include "NotificationCenter.h"
#include "ProtocolViewController.h"
#include "RegistrationService.h"
#include "Screen.h"
#include "UIAlertControllerShow.h"
#include "UIAlertViewShow.h"
#include "ViewAnimator.h"

namespace {
const QString kRegistPageHandoff = QStringLiteral("shouldControllerWithObject");
// Dynamic property holding whether a tick box is ticked: regitRulsSelectButton flips it and
// paintTickBox reads it.
const char *kSelected = "selected";
constexpr int kMinPassword = 6;
constexpr int kMaxPassword = 18;
constexpr int kRegistPageKeyboardRoom = 80;
constexpr double kRegistPageKeyboardSeconds = 0.5;


// The parent owns the button. buildLayout passes an empty frame, which viewDidLayoutSubviews
// replaces, and for one button it edits the style text made here.
QPushButton *textButton(QWidget *parent, const QString &title, const QRect &frame) {
  auto *b = new QPushButton(title, parent);
  b->setGeometry(frame);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; font-size: 14px; }")
                       .arg(AccountFormKit::green().name()));
  return b;
}

// The box ticked or not: its corner scaled as its frame is, its tick in
// points, both grown above the phone sizes.
void paintTickBox(QPushButton *box) {
  // A property that was never set reads as false, so such a box is painted unticked.
  const bool on = box->property(kSelected).toBool();
  const double pageWidth = box->parentWidget() ? box->parentWidget()->width() : ui::Screen::kDesignWidth;
  const double k = ui::Screen::scaledFor(pageWidth), g = ui::Screen::pointsFor(pageWidth);
  box->setText(on ? QStringLiteral("✓") : QString());
  const QString sheet = QStringLiteral("QPushButton { border: 1px solid %1; border-radius: %3px; background: %2;"
                                       " color: white; font-size: %4px; padding: 0; }")
                            .arg(AccountFormKit::green().name(), on ? AccountFormKit::green().name() : QStringLiteral("white"))
                            .arg(qRound(3 * k))
                            .arg(qMax(1, qRound(14 * g)));
  // Every layout pass comes through here, and setting a sheet makes Qt restyle the button, so an
  // unchanged one is left alone.
  if (box->styleSheet() != sheet) box->setStyleSheet(sheet);
}

// Both ends count: 6 and 18 characters pass, 5 and 19 do not. The press on 注册 and the return key
// share this check.
bool isPasswordLength(const QString &pwd) { return pwd.size() >= kMinPassword && pwd.size() <= kMaxPassword; }
}  // namespace

RegistViewController::RegistViewController(QObject *parent) : ui::ViewController(parent) {}

RegistViewController::~RegistViewController() = default;

// The flags are strings too, not booleans or numbers. A number registered already gives "show" as
// "0" but still carries the number and password.
QVariantMap RegistViewController::registrationHandoff(bool registered, const QString &number, const QString &pwd) {
  return {{QStringLiteral("show"), registered ? QStringLiteral("1") : QStringLiteral("0")},
          {QStringLiteral("step"), QStringLiteral("0")},
          {QStringLiteral("number"), number},
          {QStringLiteral("pwd"), pwd}};
}

// The width must equal the design's exactly; on a page even one pixel wider the captcha field gets
// the focus without the view moving.
bool RegistViewController::isCaptchaKeyboardScreen() {
  return isViewLoaded() && view()->width() == int(ui::Screen::kDesignWidth);
}

void RegistViewController::buildLayout() {
  QWidget *v = view();
  // A child widget does not paint its palette's Window colour without this, so the white set below
  // would not show.
  v->setAutoFillBackground(true);
  QPalette pal = v->palette();
  pal.setColor(QPalette::Window, Qt::white);
  v->setPalette(pal);

  title_ = new QLabel(QStringLiteral("注册"), v);
  title_->setAlignment(Qt::AlignCenter);
  backButton_ = textButton(v, QStringLiteral("返回"), QRect());

  const struct {
    const char *label, *placeholder;
    bool secure;
    QPointer<QLineEdit> *field;
  } rows[] = {{"手机号", "请输入手机号", false, &numberText_},
              {"密码", "请输入6-18位密码", true, &PWDText_},
              {"确认密码", "请再次输入密码", true, &RePWDText_},
              {"验证码", "请输入图中验证码", false, &YZMText_}};
  // The order of the rows is relied on later: viewDidLayoutSubviews takes rowLabels_ by index and
  // treats index 3 as the captcha row. Each row points at the member that receives its field.
  for (const auto &row : rows) {
    rowLabels_ << AccountFormKit::label(v, QString::fromUtf8(row.label), QRect());
    *row.field = AccountFormKit::field(v, QString::fromUtf8(row.placeholder), QRect(), row.secure);
  }
  // This is a hint to input methods, not a check of the text; registButtonPressed validates the
  // number.
  numberText_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  getYZMButton_ = new QPushButton(QStringLiteral("获取验证码"), v);
  getYZMButton_->setCursor(Qt::PointingHandCursor);
  getYZMButton_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #c8c8c8; border-radius: 5px;"
                                              " background: #f4f4f4; color: #666; font-size: 13px; padding: 0; }"));

  rulesTickBox_ = new QPushButton(v);
  rulesTickBox_->setProperty(kSelected, false);
  paintTickBox(rulesTickBox_);
  agreeLabel_ = new QLabel(QStringLiteral("我已阅读并同意"), v);
  seeRulesButton_ = textButton(v, QStringLiteral("《会员注册规则》"), QRect());
  // The replacement looks for the exact text "border: none;" in textButton's sheet. If that text
  // changes, nothing is replaced and the link loses its left alignment, which opens a gap after
  // the words before it.
  seeRulesButton_->setStyleSheet(seeRulesButton_->styleSheet().replace(QStringLiteral("border: none;"),
                                                                       QStringLiteral("border: none; text-align: left;")));
  registButton_ = AccountFormKit::button(v, QStringLiteral("注册"), QRect());

  connect(registButton_, &QPushButton::clicked, this, [this] { registButtonPressed(); });
  connect(rulesTickBox_, &QPushButton::clicked, this, [this] { regitRulsSelectButton(rulesTickBox_); });
  connect(seeRulesButton_, &QPushButton::clicked, this, [this] { seeRegistRulsButtonPressed(); });
  connect(backButton_, &QPushButton::clicked, this, [this] { backButtonPressed(); });
}

// The frames scale with the page's width and the texts are in points: at
// the phone sizes the form is as designed; above them both grow by the
// growth, which the window's height bounds, so 注册 stays in the window. The
// form keeps to the middle of a wide page, its title and 返回 to the page's
// top.
void RegistViewController::viewDidLayoutSubviews() {
  // A layout pass may come before the controls exist. registButton_ is the last one buildLayout
  // makes, so once it is set the others have been made.
  if (!registButton_) return;
  const double W = view()->width(), k = ui::Screen::scaledFor(W), g = ui::Screen::pointsFor(W);
  // Half of the width that the scaled form leaves free, so that the form stands in the middle; it
  // is zero when the form fills the page.
  const double left = (W - ui::Screen::kDesignWidth * k) / 2;
  auto frame = [left, k](double x, double y, double w, double h) {
    return QRectF(left + x * k, y * k, w * k, h * k).toRect();
  };
  title_->setGeometry(QRectF(0, 25 * k, W, 30 * k).toRect());
  QFont titleFont = title_->font();
  titleFont.setPixelSize(qRound(18 * g));
  title_->setFont(titleFont);
  backButton_->setGeometry(QRectF(5 * k, 25 * k, 60 * k, 30 * k).toRect());
  AccountFormKit::setFontSize(backButton_, 14 * g);
  const QPointer<QLineEdit> fields[] = {numberText_, PWDText_, RePWDText_, YZMText_};
  for (int i = 0; i < 4; ++i) {
    // The rows stand at 80, 130, 180 and 230 before scaling. The captcha field is 120 wide and
    // ends at 205, which leaves 10 before its button at 215; that button ends at 305, level with
    // the 220 wide fields.
    const double y = 80 + 50 * i;
    rowLabels_[i]->setGeometry(frame(15, y, 70, 35));
    AccountFormKit::setFontSize(rowLabels_[i], 16 * g);
    if (!fields[i]) continue;
    fields[i]->setGeometry(frame(85, y, i == 3 ? 120 : 220, 35));
    AccountFormKit::setFontSize(fields[i], 15 * g);
  }
  // 230 is the captcha row's y from the loop, 80 + 50 * 3, so a change of the row step has to be
  // made here as well.
  getYZMButton_->setGeometry(frame(215, 230, 90, 35));
  AccountFormKit::setFontSize(getYZMButton_, 13 * g);
  // Comes after the button's new frame, because the picture is scaled to the size the button has
  // at that moment.
  showCaptcha();
  rulesTickBox_->setGeometry(frame(15, 289, 20, 20));
  // The corner and the tick depend on the page's width, so the box is painted again although its
  // state has not changed.
  paintTickBox(rulesTickBox_);
  // The agreement reads as one line: the link starts where its words end.
  AccountFormKit::setFontSize(agreeLabel_, 12 * g);
  const QRect agree = frame(42, 284, 86, 30);
  // The width is measured with the font size set just above, so that call has to come first. Of
  // the 86 wide frame only the position and height are used.
  agreeLabel_->setGeometry(agree.x(), agree.y(), agreeLabel_->fontMetrics().horizontalAdvance(agreeLabel_->text()) + 1,
                           agree.height());
  // QRect::right() is the last pixel inside the label: one at x 42 and 85 wide gives 126, so the
  // link starts at 127.
  seeRulesButton_->setGeometry(agreeLabel_->geometry().right() + 1, agree.y(), qRound(150 * k), agree.height());
  AccountFormKit::setFontSize(seeRulesButton_, 14 * g);
  registButton_->setGeometry(frame(15, 335, 290, 40));
  AccountFormKit::setFontSize(registButton_, 15 * g);
}

void RegistViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  buildLayout();
  // Set before the filters go in, since eventFilter compares the watched object with it.
  captchaId_ = YZMText_.data();
  for (QLineEdit *field : {numberText_.data(), PWDText_.data(), RePWDText_.data(), YZMText_.data()}) {
    // Only objects this screen filters reach eventFilter, so a later object
    // at a dead field's address cannot be taken for it.
    fieldIds_.append(field);
    field->installEventFilter(this);
    // The bare field pointer is the sender itself; the connection ends with it, so the lambda
    // cannot run for a field that is gone.
    connect(field, &QLineEdit::returnPressed, this, [this, field] { textFieldShouldReturn(field); });
  }
  // Lets a click that reaches the page itself, outside the fields, end the editing.
  view()->installEventFilter(this);
  connect(getYZMButton_, &QPushButton::clicked, this, [this] { changeYZM(); });
  changeYZM();
}

bool RegistViewController::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  // Membership is tested by address before any cast. Focus events of the other three fields also
  // end up in this branch and do nothing.
  if ((type == QEvent::FocusIn || type == QEvent::FocusOut) && fieldIds_.contains(watched)) {
    if (watched == captchaId_) {
      // The captcha field being destroyed loses its focus on its way out,
      // when it is no line edit any more: it ends the editing, as none.
      if (type == QEvent::FocusIn) textFieldDidBeginEditing(qobject_cast<QLineEdit *>(watched));
      else captchaEditingEnded();
    }
  } else if (type == QEvent::MouseButtonRelease && isViewLoaded() && watched == view()) {
    AccountFormKit::endEditing(view());
  }
  // Neither branch consumes the event; the base class decides whether it goes on to the widget.
  return ui::ViewController::eventFilter(watched, event);
}

// ---- captcha ----

void RegistViewController::changeYZM() {
  // The lambda can hold a bare this because the screen is also passed as the owner, and replies
  // are dropped once the owner has gone.
  RegistrationService::fetchCaptcha(this, [this](const RegistrationService::Captcha &captcha) { onCaptcha(captcha); });
}

void RegistViewController::onCaptcha(const RegistrationService::Captcha &captcha) {
  // A failed fetch leaves the earlier picture and yzmBase64_ as they were, so the two still belong
  // together.
  if (captcha.failed) {
    UIAlertViewShow::showAlertWithMessage(QStringLiteral("获取失败"));
    return;
  }
  yzmBase64_ = captcha.yzmBase64;
  // Emptied first, so that bytes which are no picture leave it null and showCaptcha takes the old
  // icon away.
  captchaImage_ = QPixmap();
  captchaImage_.loadFromData(captcha.image);
  // The empty caption is also the sign that a captcha has come: showCaptcha does nothing while the
  // button still has text, so this must precede it.
  if (getYZMButton_) getYZMButton_->setText(QString());
  showCaptcha();
}

// The captcha picture fills the button at the size it has now.
void RegistViewController::showCaptcha() {
  if (!getYZMButton_ || !getYZMButton_->text().isEmpty()) return;
  if (captchaImage_.isNull()) {
    getYZMButton_->setIcon(QIcon());
    return;
  }
  const QSize size = getYZMButton_->size();
  // Scaled from the kept original each time, so repeated layouts do not blur the picture step by
  // step. Its proportions give way to the button's.
  getYZMButton_->setIcon(QIcon(captchaImage_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  getYZMButton_->setIconSize(size);
}

// ---- registration ----

void RegistViewController::registButtonPressed() {
  AccountFormKit::endEditing(view());
  const QString phone = numberText_->text();
  const QString pwd = PWDText_->text();
  QString refusal;
  // Only the first failed check is reported. The captcha is not checked here; a wrong one comes
  // back from the server as BadCaptcha.
  if (!Manager::validateMobile(phone))
    refusal = QStringLiteral("手机号错误");
  else if (!isPasswordLength(pwd))
    refusal = QStringLiteral("密码格式错误(6位以上,18位以下)");
  else if (RePWDText_->text() != pwd)
    refusal = QStringLiteral("两次输入的密码不一样");
  else if (!selectedButton_)
    refusal = QStringLiteral("请查看并遵守会员规则");
  if (!refusal.isEmpty()) {
    showHint(refusal);
    return;
  }
  regist();
}

// Sends the form without the checks, which are registButtonPressed's part.
void RegistViewController::regist() {
  if (registRequest_) return;
  // The form is filled by position: phone, password, captcha, confirmation. All four are strings,
  // so the compiler would not notice a swap, and the order differs from the one on the screen.
  const RegistrationService::Form form{numberText_->text(), PWDText_->text(), YZMText_->text(), RePWDText_->text()};
  registRequest_ = RegistrationService::registerMobile(this, form, yzmBase64_, [this](qint64 result) { onRegistReply(result); });
}

void RegistViewController::onRegistReply(qint64 result) {
  // Cleared before the result is handled, so that another attempt can be sent after a refusal.
  registRequest_ = nullptr;
  switch (result) {
    case RegistrationService::Registered:
      closeWithHandoff(true);
      return;
    case RegistrationService::AlreadyRegistered: {
      // The alert may outlive the screen, so its action holds a guarded pointer and does nothing
      // once the screen has gone.
      QPointer<RegistViewController> self(this);
      UIAlertControllerShow::showWithMessage(QStringLiteral("当前帐号已被注册,请前往登录"), this, [self] {
        if (self) self->closeWithHandoff(false);
      });
      return;
    }
    default: UIAlertViewShow::showAlertWithMessage(RegistrationService::failureText(result)); return;
  }
}

void RegistViewController::closeWithHandoff(bool registered) {
  // Taken now: the screen is released once it has gone.
  const QVariantMap handoff = registrationHandoff(registered, numberText_->text(), PWDText_->text());
  // The completion holds the map by value and touches no member, so it can still post after the
  // screen has been released.
  dismissViewController(true, [handoff] {
    NotificationCenter::defaultCenter().postNotificationName(kRegistPageHandoff, QVariant(handoff));
  });
}

// ---- small actions ----

void RegistViewController::regitRulsSelectButton(QPushButton *button) {
  // selectedButton_ doubles as the consent: the first press sets it to the box, the second sets it
  // back to null, and registButtonPressed refuses while it is null.
  if (!button) return;
  const bool selected = !button->property(kSelected).toBool();
  button->setProperty(kSelected, selected);
  paintTickBox(button);
  selectedButton_ = selected ? button : nullptr;
}

void RegistViewController::seeRegistRulsButtonPressed() {
  auto *page = new ProtocolViewController;
  page->setShowType(ProtocolViewController::MemberRegistrationRules);
  presentViewController(page, true, [] { ui::Application::shared().setStatusBarHidden(true); });
  // No presenting controller means the page was not put up, so nobody else will release it.
  if (!page->presentingViewController()) delete page;
}

// Leaves without posting a handoff.
void RegistViewController::backButtonPressed() { dismissViewController(true); }

// ---- keyboard ----

bool RegistViewController::textFieldShouldReturn(QLineEdit *field) {
  // Return moves the focus to the next field only when this one's text passes; otherwise the focus
  // stays and no message appears.
  if (field == numberText_) {
    const QString phone = field->text();
    // A quick test of length and first digit only; the full check, Manager::validateMobile, waits
    // for the press on 注册.
    if (phone.size() == 11 && phone.startsWith(QLatin1Char('1'))) PWDText_->setFocus();
  } else if (field == PWDText_) {
    if (isPasswordLength(field->text())) RePWDText_->setFocus();
  } else if (field == RePWDText_) {
    if (field->text() == PWDText_->text()) YZMText_->setFocus();
  } else if (field == YZMText_) {
    AccountFormKit::endEditing(view());
  }
  return true;
}

void RegistViewController::textFieldDidBeginEditing(QLineEdit *field) {
  if (field && field == captchaId_ && isCaptchaKeyboardScreen()) moveViewBy(-kRegistPageKeyboardRoom);
}

void RegistViewController::textFieldDidEndEditing(QLineEdit *field) {
  // Does the same as the focus-out path in eventFilter, which skips this method because a field
  // being destroyed can no longer be passed as a line edit.
  if (field && field == captchaId_) captchaEditingEnded();
}

void RegistViewController::captchaEditingEnded() {
  if (isCaptchaKeyboardScreen()) moveViewBy(kRegistPageKeyboardRoom);
}

void RegistViewController::moveViewBy(int dy) {
  QWidget *v = view();
  // Measured from where the view rests, so a move that cuts into another lands right.
  if (keyboardShift_ == 0) restFrame_ = v->geometry();
  // Focus on the captcha makes the shift -80 and the target 80 above restFrame_. Losing it adds
  // 80, the shift is 0 again and the target is restFrame_ itself, even if the upward slide was
  // still running.
  keyboardShift_ += dy;
  ui::ViewAnimator::animateFrame(v, restFrame_.translated(0, keyboardShift_), kRegistPageKeyboardSeconds);
}
