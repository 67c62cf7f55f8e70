#pragma once
// What the overlay account views share: the two notifications they speak,
// leaving the superview, the controller that owns a view, and whether a
// view takes touches.
#include <QString>
#include <memory>

class QPushButton;
class QWidget;
class SmsCountdown;
namespace ui {
class ViewController;
}

class OverlayViewKit {
 public:
  static const QString kShowLoginButton;  // "showLoginButton"
  static const QString kExitToLogin;      // "exittologin"

  static void postShowLoginButton();
  static void postExitToLogin();
  // Hides the view and lets it go once the current event is over.
  static void removeFromSuperview(QWidget *view);
  // The presented or root controller whose view holds `view`; the key
  // window's current controller when none does.
  static ui::ViewController *viewController(QWidget *view);
  // A control that takes no touches keeps its look (unlike a disabled
  // one). Containers use setEnabled, which also covers their subviews.
  static void setUserInteractionEnabled(QWidget *view, bool enabled);
  static bool isUserInteractionEnabled(const QWidget *view);
  // An overlay covers its parent: it takes the parent's size now and each
  // time the parent (or a parent it is moved to) is resized.
  static void coverParent(QWidget *overlay);
  // The white root of a view's layout, as large as the view.
  static QWidget *addContentView(QWidget *view);
  // The SMS-code count of an overlay's button: while it runs the button
  // keeps its look but ignores touches.
  static std::unique_ptr<SmsCountdown> buttonCountdown(QWidget *owner, QPushButton *const *button);

 private:
  OverlayViewKit() = delete;
};
