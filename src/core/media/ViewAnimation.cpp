/*
 * Expresses moves and fades as functions of t: the start value is read once at the call and each
 * step is computed from it, so rounding doesn't add up, and all of them go through animate.
 */
#include "ViewAnimation.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>

void ViewAnimation::animate(double seconds, QObject *guard, std::function<void(double)> step,
                            std::function<void()> completion) {
  ui::ViewAnimator::animate(guard, seconds, std::move(step), std::move(completion));
}

void ViewAnimation::moveTo(QWidget *view, const QPoint &to, double seconds, std::function<void()> completion) {
  // Without a view nothing starts and the completion doesn't run either.
  if (!view) return;
  const QPoint from = view->pos();
  QPointer<QWidget> v(view);
  animate(
      seconds, view,
      [v, from, to](double t) {
        // From y = 100 to y = -400, t = 0.5 gives 100 - 500 * 0.5 = -150.
        if (v) v->move(from + (to - from) * t);
      },
      std::move(completion));
}

void ViewAnimation::fadeTo(QWidget *view, double alpha, double seconds, std::function<void()> completion) {
  if (!view) return;
  const double from = ViewAnimation::alpha(view);
  QPointer<QWidget> v(view);
  animate(
      seconds, view,
      [v, from, alpha](double t) {
        if (v) setAlpha(v, from + (alpha - from) * t);
      },
      std::move(completion));
}

double ViewAnimation::alpha(const QWidget *view) {
  if (!view) return 0;
  auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
  return effect ? effect->opacity() : 1.0;
}

void ViewAnimation::setAlpha(QWidget *view, double alpha) {
  if (!view) return;
  auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
  // Created on first use. An effect of another kind is replaced, and Qt deletes it, as a widget
  // holds one effect at a time.
  if (!effect) {
    effect = new QGraphicsOpacityEffect(view);
    view->setGraphicsEffect(effect);
  }
  effect->setOpacity(qBound(0.0, alpha, 1.0));
}
