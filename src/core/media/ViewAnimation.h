#pragma once
// Moves and fades of widgets that end exactly `seconds` after they start and
// then run their completion. They run on the app's one animation engine,
// ui::ViewAnimator, so tests advance the virtual clock to finish them.
#include <QPoint>
#include <QWidget>
#include <functional>

#include "ViewAnimator.h"

class ViewAnimation {
 public:
  static constexpr double kFrame = 1.0 / ui::ViewAnimator::kFramesPerSecond;

  // Calls step(t) for t rising from 0 to 1 over `seconds`, then completion.
  // Nothing more runs once `guard` is gone.
  static void animate(double seconds, QObject *guard, std::function<void(double t)> step,
                      std::function<void()> completion = {});
  // Moves the widget's top-left corner to `to` at an even pace.
  static void moveTo(QWidget *view, const QPoint &to, double seconds, std::function<void()> completion = {});
  // Fades the widget to `alpha` (0 transparent, 1 opaque) at an even pace.
  static void fadeTo(QWidget *view, double alpha, double seconds, std::function<void()> completion = {});
  // The alpha a widget has from fadeTo (1 when never faded).
  static double alpha(const QWidget *view);
  static void setAlpha(QWidget *view, double alpha);

 private:
  ViewAnimation() = delete;
};
