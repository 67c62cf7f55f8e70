#pragma once
// The on-screen keyboard of a phone, as the app sees it: when a text input
// takes the focus the keyboard "shows", when focus leaves text input it
// "hides", and the keyboard notifications are posted with their frames,
// duration and animation curve. A desktop draws no on-screen keyboard: the
// system keyboard's frame is empty (no height, at the bottom edge), so bars
// that rise with it stay at the bottom; an input's own view keeps its height.
#include <QRectF>

class QWidget;

namespace ui {

class Keyboard {
 public:
  // The system keyboard's height: none, as the desktop's keys are not on screen.
  static constexpr double kHeight = 0.0;
  static constexpr double kAnimationDuration = 0.25;
  // The phone keyboard's own animation curve, handed on in the user info.
  static constexpr int kAnimationCurve = 7;
  // Posted before every will-show and will-hide, with the same user info.
  static constexpr const char *kWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
  // Starts following the application's focus; safe to call more than once.
  static void install();
  static bool isVisible();
  // Frame of the keyboard when shown / when hidden, in window points.
  static QRectF shownFrame();
  static QRectF hiddenFrame();

  // A text input may carry its own view shown in the keyboard's place, at
  // the bottom of the window at the view's own height, while the input has
  // the focus; the notifications then carry that view's frame. Null gives
  // the system keyboard back. Neither input nor view is owned.
  static void setInputView(QWidget *input, QWidget *view);
  static QWidget *inputView(const QWidget *input);
  // The keyboard's frame when shown for this input (its input view's height).
  static QRectF shownFrameFor(const QWidget *input);
};

}  // namespace ui
