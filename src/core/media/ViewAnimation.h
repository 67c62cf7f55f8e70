#pragma once
// Widget animations on the app clock: moves and fades that end exactly
// `seconds` after they start and then run their completion. Tests advance
// the virtual clock to finish them.
#include <QPoint>
#include <QWidget>
#include <functional>

class ViewAnimation {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  // Calls step(t) for t rising from 0 to 1 over `seconds`, then completion.
  // Nothing more runs once `guard` is gone.
  static void animate(double seconds, QObject *guard, std::function<void(double t)> step,
                      std::function<void()> completion = {});
  // Moves the widget's top-left corner to `to`.
  static void moveTo(QWidget *view, const QPoint &to, double seconds, std::function<void()> completion = {});
  // Fades the widget to `alpha` (0 transparent, 1 opaque).
  static void fadeTo(QWidget *view, double alpha, double seconds, std::function<void()> completion = {});
  // The alpha a widget has from fadeTo (1 when never faded).
  static double alpha(const QWidget *view);
  static void setAlpha(QWidget *view, double alpha);

 private:
  ViewAnimation() = delete;
};
