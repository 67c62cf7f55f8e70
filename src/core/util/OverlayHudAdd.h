#pragma once
// Ready-made overlay HUDs: a dimmed spinner with a text for long requests,
// and a short-lived icon with a text.
#include <QString>

class QWidget;
namespace ui {
class OverlayHud;
}

class OverlayHudAdd {
 public:
  // Dimmed spinner HUD with the text on view (the key window when null);
  // stays until hidden, removed when hidden. Null when there is no view.
  static ui::OverlayHud *showMessag(const QString &text, QWidget *view);
  static void showWithMessage(const QString &text);
  static void showWithMessage(const QString &text, QWidget *view);
  // Icon from the HUD's bundle with the text, gone after 0.7 seconds.
  static ui::OverlayHud *show(const QString &text, const QString &icon, QWidget *view);
  static ui::OverlayHud *showError(const QString &text, QWidget *view);
  static ui::OverlayHud *showSuccess(const QString &text, QWidget *view);

 private:
  OverlayHudAdd() = delete;
};
