#pragma once
// One window-wide busy HUD (spinner and text) shared by the whole app.
// Its state is kept even when no window exists yet, so callers can ask
// whether it shows; the widget itself sits on the key window.
#include <QColor>
#include <QString>

namespace ui {

class StatusHud {
 public:
  // Spinner with text; touches still reach the views beneath.
  static void showBusyText(const QString &text);
  // Spinner with text. userEnable true: no mask, touches pass through;
  // false: a clear mask over the window swallows every touch.
  static void showBusyTextPassThrough(const QString &text, bool userEnable);
  static void hideStatus();

  static bool isVisible();
  static QString statusText();
  // True while a mask swallows touches.
  static bool isMasked();
  static void setBackgroundColor(const QColor &color);
  static QColor backgroundColor();

 private:
  StatusHud() = delete;
};

}  // namespace ui
