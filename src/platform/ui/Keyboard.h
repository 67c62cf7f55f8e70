#pragma once
// The on-screen keyboard of a phone, as the app sees it: when a text input
// takes the focus the keyboard "shows", when focus leaves text input it
// "hides", and the keyboard notifications are posted with their frames.
#include <QRectF>

namespace ui {

class Keyboard {
 public:
  static constexpr double kHeight = 216.0;
  // Starts following the application's focus; safe to call more than once.
  static void install();
  static bool isVisible();
  // Frame of the keyboard when shown / when hidden, in window points.
  static QRectF shownFrame();
  static QRectF hiddenFrame();
};

}  // namespace ui
