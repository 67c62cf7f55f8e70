#pragma once
// A window laid over the whole app window (menus, choice pop-ups): shown
// inside the app window above everything else, it becomes the key window
// while it shows and hands the key back to the window that had it when it
// closes or is hidden. Its background is a tiled pattern picture (or nothing), so the
// page beneath shows through where the pattern is see-through.
#include <QImage>
#include <QPointer>
#include <QRect>

#include "Window.h"

namespace ui {

class PopupWindow : public Window {
  Q_OBJECT
 public:
  explicit PopupWindow(const QRect &frame, QWidget *parent = nullptr);
  // A window destroyed while it is key hands the key back first.
  ~PopupWindow() override;

  QImage backgroundPattern() const { return pattern_; }
  void setBackgroundPattern(const QImage &pattern);

  // Shows the window over the app window (or on its own when there is none)
  // and makes it the key window.
  void showPopup();
  // Hides the window and gives the key back.
  void closePopup();
  bool isShowing() const { return isVisible(); }

 protected:
  void paintEvent(QPaintEvent *event) override;
  // Hidden, it gives the key back, as a hidden phone window does: what goes
  // on the key window (alerts, hints, the busy sign, the page an answer is
  // told on) would show nowhere.
  void hideEvent(QHideEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  // Touches that reach the window itself stop here, never at the page beneath.
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  QRect frame_;
  QImage pattern_;
  void giveKeyBack();

  // Held as a plain object: reading a window pointer back would cast an
  // object that may be half destroyed already (see giveKeyBack).
  QPointer<QObject> previousKey_;
};

}  // namespace ui
