#include "ViewAnimation.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <memory>

#include "Clock.h"
#include "Dispatch.h"

namespace {
struct Run {
  double start = 0;
  double seconds = 0;
  QPointer<QObject> guard;
  bool guarded = false;
  std::function<void(double)> step;
  std::function<void()> completion;
};

void tick(const std::shared_ptr<Run> &run) {
  if (run->guarded && !run->guard) return;
  const double elapsed = Clock::instance().now() - run->start;
  // Within a microsecond of the end counts as the end: clock sums of
  // fractional frames never land exactly on it.
  const double left = run->seconds - elapsed;
  const double t = left <= 1e-6 ? 1.0 : qBound(0.0, elapsed / run->seconds, 1.0);
  if (run->step) run->step(t);
  if (run->guarded && !run->guard) return;
  if (t >= 1.0) {
    if (run->completion) run->completion();
    return;
  }
  // The last frame lands exactly on the end time.
  const double next = qMin(ViewAnimation::kFrame, left);
  Dispatch::after(next, [run] { tick(run); });
}
}  // namespace

void ViewAnimation::animate(double seconds, QObject *guard, std::function<void(double)> step,
                            std::function<void()> completion) {
  auto run = std::make_shared<Run>();
  run->start = Clock::instance().now();
  run->seconds = seconds;
  run->guard = guard;
  run->guarded = guard != nullptr;
  run->step = std::move(step);
  run->completion = std::move(completion);
  if (seconds <= 0) {
    tick(run);
    return;
  }
  Dispatch::after(qMin(kFrame, seconds), [run] { tick(run); });
}

void ViewAnimation::moveTo(QWidget *view, const QPoint &to, double seconds, std::function<void()> completion) {
  if (!view) return;
  const QPoint from = view->pos();
  QPointer<QWidget> v(view);
  animate(
      seconds, view,
      [v, from, to](double t) {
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
  if (!effect) {
    effect = new QGraphicsOpacityEffect(view);
    view->setGraphicsEffect(effect);
  }
  effect->setOpacity(qBound(0.0, alpha, 1.0));
}
