#include "Keyboard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "NotificationCenter.h"
#include "Screen.h"

namespace ui {

namespace {
bool keyboardVisible = false;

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
  if (wantsKeyboard == keyboardVisible) return;
  keyboardVisible = wantsKeyboard;
  if (keyboardVisible)
    keyboardPost("UIKeyboardWillShowNotification", "UIKeyboardDidShowNotification", Keyboard::hiddenFrame(),
         Keyboard::shownFrame());
  else
    keyboardPost("UIKeyboardWillHideNotification", "UIKeyboardDidHideNotification", Keyboard::shownFrame(),
         Keyboard::hiddenFrame());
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

}  // namespace ui
