#include "ViewAnimator.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>

#include "Dispatch.h"

namespace ui {
namespace {

struct Run {
  QPointer<QObject> guard;
  bool guarded = false;
  double start = 0;
  double seconds = 0;
  std::function<void(double)> step;
  std::function<void()> done;
  Clock::TimerId timer = 0;
};

QHash<quint64, std::shared_ptr<Run>> &runs() {
  static QHash<quint64, std::shared_ptr<Run>> all;
  return all;
}

QHash<const QWidget *, quint64> &frameRuns() {
  static QHash<const QWidget *, quint64> byView;
  return byView;
}

quint64 nextId() {
  static quint64 id = 0;
  return ++id;
}

// Ease in and out, as the phone's default animation curve.
double ease(double t) { return t * t * (3.0 - 2.0 * t); }

void tick(quint64 id) {
  auto it = runs().find(id);
  if (it == runs().end()) return;
  std::shared_ptr<Run> run = *it;
  if (run->guarded && !run->guard) {
    runs().erase(it);
    return;
  }
  const double elapsed = Clock::instance().now() - run->start;
  const double t = run->seconds <= 0 ? 1.0 : std::clamp(elapsed / run->seconds, 0.0, 1.0);
  // Within a microsecond of the end counts as the end: a smaller delay would
  // not move a clock that counts seconds since 1970 in doubles.
  if (t >= 1.0 || run->seconds - elapsed < 1e-6) {
    runs().remove(id);
    if (run->step) run->step(1.0);
    // The last step may have taken the guard with it.
    if (run->guarded && !run->guard) return;
    if (run->done) run->done();
    return;
  }
  if (run->step) run->step(t);
  // The last step is timed to land on the end exactly.
  const double remaining = run->seconds - elapsed;
  run->timer = Dispatch::after(std::min(1.0 / ViewAnimator::kFramesPerSecond, remaining), [id] { tick(id); });
}

}  // namespace

namespace {

void begin(quint64 id, QObject *guard, double seconds, std::function<void(double)> step,
           std::function<void()> done) {
  auto run = std::make_shared<Run>();
  run->guard = guard;
  run->guarded = guard != nullptr;
  run->start = Clock::instance().now();
  run->seconds = seconds;
  run->step = std::move(step);
  run->done = std::move(done);
  runs().insert(id, run);
  if (seconds <= 0) {
    tick(id);
    return;
  }
  run->timer = Dispatch::after(std::min(1.0 / ViewAnimator::kFramesPerSecond, seconds), [id] { tick(id); });
}

}  // namespace

quint64 ViewAnimator::animate(QObject *guard, double seconds, std::function<void(double t)> step,
                              std::function<void()> done) {
  const quint64 id = nextId();
  begin(id, guard, seconds, std::move(step), std::move(done));
  return id;
}

quint64 ViewAnimator::animateFrame(QWidget *view, const QRect &frame, double seconds, std::function<void()> done) {
  if (!view) return 0;
  if (const quint64 previous = frameRuns().value(view)) cancel(previous);
  const QRect from = view->geometry();
  QPointer<QWidget> v(view);
  auto mix = [](int a, int b, double t) { return int(std::lround(a + (b - a) * t)); };
  auto step = [v, from, frame, mix](double t) {
    if (!v) return;
    const double e = ease(t);
    v->setGeometry(mix(from.x(), frame.x(), e), mix(from.y(), frame.y(), e), mix(from.width(), frame.width(), e),
                   mix(from.height(), frame.height(), e));
  };
  const quint64 id = nextId();
  const QWidget *key = view;
  frameRuns().insert(key, id);
  begin(id, view, seconds, step, [key, id, done = std::move(done)]() {
    if (frameRuns().value(key) == id) frameRuns().remove(key);
    if (done) done();
  });
  return id;
}

void ViewAnimator::cancel(quint64 id) {
  auto it = runs().find(id);
  if (it == runs().end()) return;
  Dispatch::cancel((*it)->timer);
  runs().erase(it);
  for (auto f = frameRuns().begin(); f != frameRuns().end();) {
    if (f.value() == id) f = frameRuns().erase(f);
    else ++f;
  }
}

bool ViewAnimator::isRunning(quint64 id) { return runs().contains(id); }

void ViewLift::move(QWidget *view, int dy, double seconds) {
  if (!restingKnown_) {
    restingY_ = view->y();
    restingKnown_ = true;
  }
  lift_ += dy;
  // Only the top moves: the view keeps the size its page gives it meanwhile,
  // so a window resized while the view is lifted is not undone by the lift.
  ViewAnimator::cancel(run_);
  const int from = view->y(), to = restingY_ + lift_;
  QPointer<QWidget> v(view);
  run_ = ViewAnimator::animate(view, seconds, [v, from, to](double t) {
    if (v) v->move(v->x(), int(std::lround(from + (to - from) * ease(t))));
  });
}

}  // namespace ui
