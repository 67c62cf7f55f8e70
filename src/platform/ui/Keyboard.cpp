#include "Keyboard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QHash>

#include "NotificationCenter.h"
#include "PlacementWatch.h"
#include "Screen.h"

namespace ui {

namespace {
bool keyboardVisible = false;
// The frame last announced while shown, and the input view on screen.
QRectF keyboardShownFrame;
QPointer<QWidget> keyboardShownView;
// Each input's own view; an entry leaves with its input.
QHash<const QWidget *, QPointer<QWidget>> &keyboardInputViews() {
  static QHash<const QWidget *, QPointer<QWidget>> views;
  return views;
}

QWidget *keyboardInputViewOf(const QWidget *input) {
  if (!input) return nullptr;
  return keyboardInputViews().value(input).data();
}

void keyboardSetGeometry(QWidget *view, QWidget *top, const QRectF &frame) {
  QWidget *parent = view->parentWidget();
  const QPoint origin = parent ? parent->mapFrom(top, frame.topLeft().toPoint()) : frame.topLeft().toPoint();
  view->setGeometry(QRect(origin, frame.size().toSize()));
}

void keyboardPost(const char *will, const char *did, const QRectF &begin, const QRectF &end);

// The view on screen stands at the bottom of its window at every size the
// window is given, as wide as the window, at the height its page gives it.
void keyboardFollow();
PlacementWatch &keyboardWindowWatch() {
  static auto *watch = new PlacementWatch(&keyboardFollow, qApp);
  return *watch;
}

void keyboardFollow() {
  QWidget *view = keyboardShownView;
  QWidget *top = view ? view->window() : nullptr;
  if (!view || !top || !keyboardVisible || top->isHidden() || view->isHidden()) return;
  const double h = view->height();
  // The window's own size: the screen takes it only once the window has
  // handled its resize, after this.
  const QRectF before = keyboardShownFrame;
  keyboardShownFrame = QRectF(0, top->height() - h, top->width(), h);
  keyboardSetGeometry(view, top, keyboardShownFrame);
  // A view of a new height is a keyboard of another height, told as a phone
  // tells it.
  if (before.height() != h)
    keyboardPost("UIKeyboardWillShowNotification", "UIKeyboardDidShowNotification", before, keyboardShownFrame);
}

// Puts the input's own view where the keyboard stands, on the input's window.
void keyboardPlaceInputView(QWidget *input, const QRectF &frame) {
  QWidget *view = keyboardInputViewOf(input);
  if (keyboardShownView && keyboardShownView != view) keyboardShownView->hide();
  keyboardShownView = view;
  if (!view) {
    keyboardWindowWatch().stop();
    return;
  }
  QWidget *top = input->window();
  if (view->window() != top) view->setParent(top);
  keyboardSetGeometry(view, top, frame);
  view->show();
  view->raise();
  keyboardWindowWatch().watch(top, false);
  keyboardWindowWatch().watchAlso(view);
}

bool keyboardTakesText(const QWidget *w) {
  if (!w) return false;
  if (auto *line = qobject_cast<const QLineEdit *>(w)) return !line->isReadOnly();
  if (auto *text = qobject_cast<const QTextEdit *>(w)) return !text->isReadOnly();
  if (auto *plain = qobject_cast<const QPlainTextEdit *>(w)) return !plain->isReadOnly();
  return qobject_cast<const QAbstractSpinBox *>(w) != nullptr;
}

// The frame change comes first, then will and did, as on a phone.
void keyboardPost(const char *will, const char *did, const QRectF &begin, const QRectF &end) {
  const QVariantMap info{{QStringLiteral("UIKeyboardFrameBeginUserInfoKey"), begin},
                         {QStringLiteral("UIKeyboardFrameEndUserInfoKey"), end},
                         {QStringLiteral("UIKeyboardAnimationDurationUserInfoKey"), Keyboard::kAnimationDuration},
                         {QStringLiteral("UIKeyboardAnimationCurveUserInfoKey"), Keyboard::kAnimationCurve}};
  auto &center = NotificationCenter::defaultCenter();
  center.postNotificationName(QString::fromLatin1(Keyboard::kWillChangeFrameNotification), nullptr, info);
  center.postNotificationName(QString::fromLatin1(will), nullptr, info);
  center.postNotificationName(QString::fromLatin1(did), nullptr, info);
}

void keyboardFocusChanged(QWidget *, QWidget *now) {
  const bool wantsKeyboard = keyboardTakesText(now);
  const QRectF frame = wantsKeyboard ? Keyboard::shownFrameFor(now) : QRectF();
  // Focus moving between inputs with keyboards of different heights shows
  // the new one, as a phone does.
  if (wantsKeyboard == keyboardVisible && (!wantsKeyboard || frame == keyboardShownFrame)) {
    if (wantsKeyboard) keyboardPlaceInputView(now, frame);
    return;
  }
  const QRectF before = keyboardVisible ? keyboardShownFrame : Keyboard::hiddenFrame();
  keyboardVisible = wantsKeyboard;
  if (keyboardVisible) {
    keyboardShownFrame = frame;
    keyboardPost("UIKeyboardWillShowNotification", "UIKeyboardDidShowNotification", before, frame);
    // After the notifications: observers may size the view as they lay out.
    keyboardPlaceInputView(now, frame);
  } else {
    keyboardWindowWatch().stop();
    if (keyboardShownView) keyboardShownView->hide();
    keyboardShownView = nullptr;
    const QRectF hidden(0, Screen::height(), Screen::width(), before.height());
    keyboardShownFrame = QRectF();
    keyboardPost("UIKeyboardWillHideNotification", "UIKeyboardDidHideNotification", before, hidden);
  }
}
}  // namespace

void Keyboard::install() {
  static bool installed = false;
  if (installed || !qApp) return;
  installed = true;
  QObject::connect(qApp, &QApplication::focusChanged, qApp, &keyboardFocusChanged);
}

bool Keyboard::isVisible() { return keyboardVisible; }

QRectF Keyboard::shownFrame() {
  return {0, Screen::height() - kHeight, Screen::width(), kHeight};
}

QRectF Keyboard::hiddenFrame() { return {0, Screen::height(), Screen::width(), kHeight}; }

void Keyboard::setInputView(QWidget *input, QWidget *view) {
  if (!input) return;
  auto &views = keyboardInputViews();
  if (!view) {
    views.remove(input);
    return;
  }
  if (!views.contains(input))
    QObject::connect(input, &QObject::destroyed, [input] { keyboardInputViews().remove(input); });
  views.insert(input, view);
  if (view && view != keyboardShownView) view->hide();
}

QWidget *Keyboard::inputView(const QWidget *input) { return keyboardInputViewOf(input); }

QRectF Keyboard::shownFrameFor(const QWidget *input) {
  const QWidget *view = keyboardInputViewOf(input);
  if (!view) return shownFrame();
  const double h = view->height();
  return {0, Screen::height() - h, Screen::width(), h};
}

}  // namespace ui
