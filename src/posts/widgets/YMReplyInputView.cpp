/*
 * Runs a comment bar at the foot of a page, with a black veil that closes it when tapped. Two
 * values place the bar: frame_, where it rests and grows upwards with the text, and translation_,
 * which lifts it over the keyboard; applyFrame() adds them, so both animations can run at once.
 * Keyboard notifications store height, duration and curve, and focus or the did-show note starts
 * the move. Typed, pasted and committed text is put to shouldChangeText() first; textChanged then
 * applies the limit and refits the bar. sendAction() hands the text to the delegate and
 * disappear() closes the bar.
 */
#include "YMReplyInputView.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextCursor>
#include <cmath>

#include "Dispatch.h"
#include "ImageNamed.h"
#include "Keyboard.h"
#include "NSStringHXReplyInputView.h"
#include "NinePatch.h"
#include "NotificationCenter.h"
#include "TapGestureRecognizer.h"
#include "TextEditLimit.h"
#include "UIAlertViewShow.h"
#include "ViewAnimator.h"
#include "ViewController.h"

namespace {

// observeKeyboard() picks these by index, so their order matters: 0 will show, 1 will hide, 2 did
// show.
const char *const kYMKeyboardNotes[] = {"UIKeyboardWillShowNotification", "UIKeyboardWillHideNotification",
                                        "UIKeyboardDidShowNotification", "UIKeyboardDidHideNotification"};

// The text view: every change is asked for first, Return sends.
class YMReplyTextEdit : public QTextEdit {
 public:
  using Ask = std::function<bool(int from, int to, const QString &inserted)>;
  YMReplyTextEdit(QWidget *parent, Ask ask, std::function<void()> send)
      : QTextEdit(parent), ask_(std::move(ask)), send_(std::move(send)) {
    setAcceptRichText(false);
  }

 protected:
  // Asks about the range the new text would replace. With no selection, start and end are both the
  // caret's position.
  bool allowed(const QString &inserted) {
    const QTextCursor c = textCursor();
    return ask_(c.selectionStart(), c.selectionEnd(), inserted);
  }
  void keyPressEvent(QKeyEvent *e) override {
    const bool isReturn = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (isReturn && !(e->modifiers() & Qt::ShiftModifier)) {
      // Return sends, as the phone's send key does.
      send_();
      return;
    }
    if (isReturn) {
      if (allowed(QStringLiteral("\n"))) textCursor().insertText(QStringLiteral("\n"));
      return;
    }
    const QString typed = e->text();
    // Only printable text is asked about here. Backspace and shortcuts carry a control character
    // or no text and go straight on; a paste shortcut is asked about later, in
    // insertFromMimeData().
    if (!typed.isEmpty() && typed.at(0).isPrint() && !allowed(typed)) return;
    QTextEdit::keyPressEvent(e);
  }
  void insertFromMimeData(const QMimeData *source) override {
    if (!source || !allowed(source->text())) return;
    textCursor().insertText(source->text());
  }
  void inputMethodEvent(QInputMethodEvent *e) override {
    // A refused commit is emptied rather than dropped: the event must still reach QTextEdit so
    // that the input method's unfinished text is updated.
    if (!e->commitString().isEmpty() && !allowed(e->commitString())) {
      e->setCommitString(QString());
    }
    QTextEdit::inputMethodEvent(e);
  }

 private:
  Ask ask_;
  std::function<void()> send_;
};

// The dimming layer: black at the layer's alpha.
class YMReplyDimView : public QWidget {
 public:
  using QWidget::QWidget;
  // From 0 to 1, scaled to 255 when painting: 0.4 gives 102. Setting it does not repaint, which is
  // why showCommentView() calls update() afterwards.
  double alpha = 1;

 protected:
  void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, qRound(alpha * 255))); }
};

// The send button on its stretched picture.
class YMReplySendButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    ui::NinePatch::draw(p, rect(), ui::Image::named(QStringLiteral("button_send_comment"), QSize(55, 27)), 3, 22);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

// Any number not listed, 0 included, eases both in and out.
QEasingCurve ymCurveFor(int curve) {
  switch (curve) {
    case 1: return QEasingCurve(QEasingCurve::InQuad);
    case 2: return QEasingCurve(QEasingCurve::OutQuad);
    case 3: return QEasingCurve(QEasingCurve::Linear);
    case 7: return QEasingCurve(QEasingCurve::OutCubic);  // the keyboard's own curve
    default: return QEasingCurve(QEasingCurve::InOutQuad);
  }
}

QFont ymFont15() {
  QFont font;
  font.setPixelSize(15);
  return font;
}

}  // namespace

YMReplyInputView::YMReplyInputView(const QRect &frame, QWidget *aboveView, QWidget *parent)
    : QWidget(parent), frame_(frame) {
  setGeometry(frame);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  // The veil is a child of the page, not of the bar, so that it can cover the whole page. The
  // destructor therefore has to delete it itself.
  auto *dim = new YMReplyDimView(aboveView);
  // The page's own style sheet ("background: white") would otherwise paint
  // under the veil and turn it flat grey: the page must show through.
  dim->setStyleSheet(QStringLiteral("background: transparent;"));
  dim->setGeometry(0, 0, frame.width(), aboveView ? aboveView->height() : frame.bottom() + 1);
  dim->hide();
  tapView_ = dim;
  new ui::TapGestureRecognizer(dim, [this](ui::TapGestureRecognizer *) { disappear(); });

  auto *background = new QLabel(this);
  background->setGeometry(rect());
  inputBackgroundView_ = background;

  textViewBackgroundView_ = new QLineEdit(this);
  // This line edit is only a backdrop for the text view: it takes no typing, no focus and no
  // mouse.
  textViewBackgroundView_->setEnabled(false);
  textViewBackgroundView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  textViewBackgroundView_->setGeometry(rect());
  textViewBackgroundView_->setFocusPolicy(Qt::NoFocus);

  textView_ = new YMReplyTextEdit(
      this, [this](int from, int to, const QString &inserted) { return shouldChangeText(from, to, inserted); },
      [this] { sendAction(); });
  textView_->setFont(ymFont15());
  textView_->setFrameShape(QFrame::NoFrame);
  textView_->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
  textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  textView_->document()->setDocumentMargin(2);
  textView_->installEventFilter(this);
  connect(textView_, &QTextEdit::textChanged, this, [this] {
    // The limit holds on every change (a paste, a drop, an input method's
    // commit); the cut is a change of its own, which fits the bar.
    if (ui::TextEditLimit::cut(textView_, kMaxLength)) {
      if (ui::ViewController *vc = ui::ViewController::currentViewController())
        vc->showHint(QString::fromUtf8(kTooLongMessage));
      return;
    }
    updateHint();
    fitText();
  });

  lblPlaceholder_ = new QLabel(QStringLiteral("评论..."), this);
  lblPlaceholder_->setFont(ymFont15());
  lblPlaceholder_->setStyleSheet(QStringLiteral("color: lightgray; background: transparent;"));
  lblPlaceholder_->setAttribute(Qt::WA_TransparentForMouseEvents);

  sendButton_ = new YMReplySendButton(QStringLiteral("发表"), this);
  sendButton_->setFont(ymFont15());
  sendButton_->setFocusPolicy(Qt::NoFocus);
  connect(sendButton_, &QPushButton::clicked, this, [this] { sendAction(); });

  background->lower();
  // Made inside a view: no parent change will come to start the watch.
  if (parent) observeKeyboard(true);
  // Gives the text view its top and height, which layoutSubviews() reads back and keeps.
  // showCommentView() comes last because it needs the veil and the text view in place.
  setHeightForText(QString(), false);
  layoutSubviews();
  showCommentView();
}

// The animation steps capture this, so both are stopped before the members go. If the page has
// already destroyed the veil, tapView_ is null and the delete does nothing.
YMReplyInputView::~YMReplyInputView() {
  ui::ViewAnimator::cancel(moveAnimation_);
  ui::ViewAnimator::cancel(growAnimation_);
  delete tapView_.data();
}

void YMReplyInputView::setDelegate(InputDelegate *delegate) {
  delegate_ = delegate;
  delegateGuard_ = dynamic_cast<QObject *>(delegate);
  delegateObject_ = delegateGuard_ != nullptr;
}

QString YMReplyInputView::text() const { return textView_->toPlainText(); }

void YMReplyInputView::setText(const QString &text) {
  // setPlainText() emits textChanged, so the length limit also holds for text set from code.
  textView_->setPlainText(text);
  updateHint();
  setHeightForText(text, true);
}

void YMReplyInputView::setPlaceholder(const QString &text) { lblPlaceholder_->setText(text); }

void YMReplyInputView::fitText() { setHeightForText(text(), true); }

void YMReplyInputView::updateHint() { lblPlaceholder_->setVisible(text().isEmpty()); }

// Puts the resting frame back on the page's bottom edge and keeps its height: a bar 44 high on a
// page of 667 rests at 623. A lift over the keyboard survives, since applyFrame() adds
// translation_ again.
void YMReplyInputView::fitPage(const QSize &page) {
  frame_ = QRect(0, page.height() - frame_.height(), page.width(), frame_.height());
  if (tapView_) tapView_->setGeometry(0, 0, page.width(), page.height());
  applyFrame();
  textView_->setGeometry(5, int(topGap_), frame_.width() - 75, frame_.height() - 18);
  layoutSubviews();
}

// From the bar's own width.
void YMReplyInputView::layoutSubviews() {
  const int w = width();
  // Only the left edge and the width follow the bar here. Top and height are kept, as they come
  // from setHeightForText() or fitPage(). At a width of 320 the text spans 5 to 250 and the button
  // 255 to 310.
  const QRect tv = textView_->geometry();
  textView_->setGeometry(5, tv.y(), w - 75, tv.height());
  textViewBackgroundView_->setGeometry(textView_->geometry().adjusted(0, 0, 0, 3));
  lblPlaceholder_->setGeometry(8, 10, 230, 20);
  sendButton_->setGeometry(w - 65, textView_->y(), 55, 27);
  inputBackgroundView_->setGeometry(0, 0, width(), height());
}

void YMReplyInputView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layoutSubviews();
}

void YMReplyInputView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.fillRect(QRect(0, 0, width(), 1), QColor(227, 227, 229));
}

// Compares the text's height on one line with its wrapped height. If they are equal the bar takes
// inputHeightWithShadow_; otherwise it takes the wrapped height plus 24, so three lines of 18 give
// 54 + 24 = 78. Either way kMaxHeight is the ceiling.
void YMReplyInputView::setHeightForText(const QString &text, bool animated) {
  const QFont font = textView_->font();
  const int oneLine = int(std::floor(NSStringHXReplyInputView::sizeForFont(text, font).height()));
  // Both branches agree: the text view is 75 narrower than the bar, and 75 + 16 = 91. A bar of 320
  // gives 229 either way.
  const QSizeF bound(textView_->width() > 0 ? textView_->width() - 16 : frame_.width() - 91, 170);
  const int textHeight =
      int(std::floor(NSStringHXReplyInputView::sizeForFont(text, font, bound, QTextOption::WrapAtWordBoundaryOrAnywhere).height()));
  const int newHeight = qMin(oneLine == textHeight ? inputHeightWithShadow_ : textHeight + 24, kMaxHeight);
  const QRect from = frame_;
  // The bottom edge stays; the top moves by the growth.
  const QRect to(from.x(), from.bottom() + 1 - newHeight, from.width(), newHeight);
  auto apply = [this](const QRect &f) {
    frame_ = f;
    applyFrame();
    textView_->setGeometry(5, int(topGap_), f.width() - 75, f.height() - 18);
    layoutSubviews();
  };
  // A running growth is stopped where it stands, and the new one starts from that frame_, so quick
  // typing causes no jump.
  ui::ViewAnimator::cancel(growAnimation_);
  growAnimation_ = 0;
  if (!animated || from == to) {
    apply(to);
    return;
  }
  growAnimation_ = ui::ViewAnimator::animate(this, kGrowSeconds, [from, to, apply](double t) {
    // Only the top is interpolated and rounded; the height is taken from it, so the bottom edge
    // cannot shift by a point. A bar at 500 with a height of 44 ends at 544, and growing to 78
    // brings its top to 466.
    const int top = int(std::lround(from.y() + (to.y() - from.y()) * t));
    apply(QRect(from.x(), top, from.width(), from.bottom() + 1 - top));
  });
}

void YMReplyInputView::applyFrame() { setGeometry(frame_.translated(0, int(std::lround(translation_)))); }

void YMReplyInputView::moveTo(double translation) {
  ui::ViewAnimator::cancel(moveAnimation_);
  // Starts from the shift reached so far, so a move that interrupts another turns round smoothly.
  // The bar is fitted to its text again when the move ends.
  const double from = translation_;
  const QEasingCurve curve = ymCurveFor(keyboardAnimationCurve_);
  moveAnimation_ = ui::ViewAnimator::animate(
      this, keyboardAnimationDuration_,
      [this, from, translation, curve](double t) {
        translation_ = from + (translation - from) * curve.valueForProgress(t);
        applyFrame();
      },
      [this] { fitText(); });
}

void YMReplyInputView::raiseBar() {
  // follow_ gates both moves. Losing focus or closing clears it; a will-show note or
  // showCommentView() sets it again.
  if (follow_) moveTo(-keyboardHeight_);
}

void YMReplyInputView::lowerBar() {
  if (follow_) moveTo(0);
  updateHint();
}

bool YMReplyInputView::event(QEvent *e) {
  // The bar listens to the keyboard only while it has a parent.
  if (e->type() == QEvent::ParentChange) observeKeyboard(parentWidget() != nullptr);
  return QWidget::event(e);
}

void YMReplyInputView::observeKeyboard(bool on) {
  auto &center = NotificationCenter::defaultCenter();
  // Earlier observers are removed first, so calling this again does not make a note arrive twice.
  for (const char *name : kYMKeyboardNotes) center.removeObserver(this, QString::fromLatin1(name));
  if (!on) return;
  center.addObserver(this, QString::fromLatin1(kYMKeyboardNotes[0]), [this](const Notification &n) {
    follow_ = true;
    readKeyboard(n);
  });
  center.addObserver(this, QString::fromLatin1(kYMKeyboardNotes[1]), [this](const Notification &n) { readKeyboard(n); });
  // The move waits for did-show, by which time will-show has stored the height. The focus test
  // keeps the bar down when the keyboard came up for another input.
  center.addObserver(this, QString::fromLatin1(kYMKeyboardNotes[2]), [this](const Notification &) {
    if (textView_->hasFocus()) raiseBar();
  });
}

void YMReplyInputView::readKeyboard(const Notification &n) {
  // A value missing from userInfo reads as 0.
  keyboardAnimationDuration_ = n.userInfo.value(QStringLiteral("UIKeyboardAnimationDurationUserInfoKey")).toDouble();
  keyboardAnimationCurve_ = n.userInfo.value(QStringLiteral("UIKeyboardAnimationCurveUserInfoKey")).toInt();
  keyboardHeight_ = n.userInfo.value(QStringLiteral("UIKeyboardFrameEndUserInfoKey")).toRectF().height();
}

bool YMReplyInputView::eventFilter(QObject *watched, QEvent *e) {
  // Only the live text view: one being destroyed still reaches the filter
  // (its focus going) and is no text view any more.
  if (qobject_cast<QTextEdit *>(watched) && watched == textView_) {
    if (e->type() == QEvent::FocusIn) {
      // Focus moving from another input finds the keyboard up already: no
      // notification will tell its height.
      if (ui::Keyboard::isVisible()) keyboardHeight_ = ui::Keyboard::shownFrameFor(textView_).height();
      raiseBar();
    } else if (e->type() == QEvent::FocusOut) {
      // Lower first: lowerBar() moves nothing once follow_ is false.
      lowerBar();
      follow_ = false;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void YMReplyInputView::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  // The bar opened before it was on screen; the text takes the keys now.
  if (wantsFocus_) {
    wantsFocus_ = false;
    textView_->setFocus(Qt::OtherFocusReason);
  }
}

void YMReplyInputView::showCommentView() {
  // A bar not yet in a view shows when its owner adds it (a parentless one
  // would become a window of its own). In its page it lies over the
  // dimming layer, made after it.
  if (parentWidget()) {
    show();
    raise();
  }
  if (auto *dim = static_cast<YMReplyDimView *>(tapView_.data())) {
    dim->alpha = kDimAlpha;
    dim->show();
    dim->update();
  }
  follow_ = true;
  // A bar not yet on screen leaves the focus to showEvent(), which takes it once.
  if (isVisible()) {
    textView_->setFocus(Qt::OtherFocusReason);
  } else {
    wantsFocus_ = true;
  }
  // If the text view had the focus already, setFocus() brings no FocusIn, so the bar is raised
  // from here.
  if (textView_->hasFocus()) raiseBar();
}

// The order matters: lowerBar() needs follow_ still true, and the delegate is told last because it
// may delete the bar in destorySelf(). No member is touched after that call.
void YMReplyInputView::disappear() {
  lowerBar();
  hide();
  if (auto *dim = static_cast<YMReplyDimView *>(tapView_.data())) {
    dim->hide();
    dim->alpha = 1;
  }
  follow_ = false;
  wantsFocus_ = false;
  textView_->clearFocus();
  if (InputDelegate *owner = delegate()) owner->destorySelf();
}

// Gives up the focus of the bar or of its text view and tells whether either had it. Clearing the
// text view's focus also lowers the bar, through eventFilter().
bool YMReplyInputView::resignFirstResponder() {
  if (hasFocus()) {
    clearFocus();
    return true;
  }
  if (textView_->hasFocus()) {
    textView_->clearFocus();
    return true;
  }
  return false;
}

bool YMReplyInputView::shouldChangeText(int from, int to, const QString &inserted) {
  // kSendWord arriving as the whole insertion is a command to send: it is kept out of the text,
  // and the text already there is sent after a short delay.
  if (inserted == QLatin1String(kSendWord)) {
    Dispatch::after(kGrowSeconds, this, [this] { sendAction(); });
    return false;
  }
  // Grows the bar ahead of the change by measuring the text as it will be: replacing 1 to 3 of
  // "abcd" with "x" measures "axd". Deletions and later positions are left to textChanged.
  if (from < kGrowLimit && to <= kGrowLimit && !inserted.isEmpty()) {
    const QString now = text();
    setHeightForText(now.left(from) + inserted + now.mid(to), true);
  }
  return true;
}

void YMReplyInputView::sendAction() {
  const QString typed = text();
  if (typed.isEmpty()) return;
  if (typed.size() > kMaxLength) {
    UIAlertViewShow::showAlertWithMessage(QString::fromUtf8(kTooLongMessage));
    return;
  }
  // The owner may delete the bar while handling the reply, so it is closed only if it still
  // exists.
  QPointer<YMReplyInputView> self(this);
  if (InputDelegate *owner = delegate()) owner->YMReplyInputWithReply(typed, replyTag_);
  if (self) disappear();
}
