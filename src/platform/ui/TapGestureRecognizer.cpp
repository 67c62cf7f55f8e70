#include "TapGestureRecognizer.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include "Dispatch.h"
#include "LongPressGestureRecognizer.h"

namespace ui {

TapGestureRecognizer::TapGestureRecognizer(QWidget *view, Action action)
    : QObject(view), view_(view), action_(std::move(action)) {
  // Presses land on the deepest widget under the finger, so the recogniser
  // looks at every press on its way, as the long press does.
  QCoreApplication::instance()->installEventFilter(this);
}

TapGestureRecognizer::~TapGestureRecognizer() {
  cancelPending();
  if (tapTimer_) Dispatch::cancel(tapTimer_);
  if (QCoreApplication *app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void TapGestureRecognizer::requireGestureRecognizerToFail(TapGestureRecognizer *other) {
  if (!other || other == this) return;
  mustFailTaps_ << other;
  other->waiting_ << this;
}

void TapGestureRecognizer::requireGestureRecognizerToFail(LongPressGestureRecognizer *other) {
  if (other) mustFailPresses_ << other;
}

QPoint TapGestureRecognizer::locationInView(QWidget *in) const {
  if (!in) return tapGlobal_;
  return in->mapFromGlobal(tapGlobal_);
}

bool TapGestureRecognizer::watches(QObject *target) const {
  auto *w = qobject_cast<QWidget *>(target);
  return w && view_ && (w == view_ || view_->isAncestorOf(w));
}

bool TapGestureRecognizer::othersBlock() const {
  for (const auto &press : mustFailPresses_)
    if (press && press->state() == LongPressGestureRecognizer::State::Began) return true;
  for (const auto &tap : mustFailTaps_)
    if (tap && tap->state() == State::Ended) return true;
  return false;
}

void TapGestureRecognizer::cancelPending() {
  if (pending_) Dispatch::cancel(pending_);
  pending_ = 0;
}

void TapGestureRecognizer::resetTaps() {
  taps_ = 0;
  if (tapTimer_) Dispatch::cancel(tapTimer_);
  tapTimer_ = 0;
}

void TapGestureRecognizer::recognize() {
  state_ = State::Ended;
  // What waited for this one to fail does not act on these taps.
  for (const auto &w : waiting_)
    if (w) w->cancelPending();
  // A copy: the action may take the view, and this recogniser, with it.
  if (Action action = action_) action(this);
}

void TapGestureRecognizer::tapCompleted() {
  if (othersBlock()) {
    cancelPending();
    resetTaps();
    return;
  }
  ++taps_;
  if (taps_ < tapsRequired_) {
    // The next tap must come in time.
    if (tapTimer_) Dispatch::cancel(tapTimer_);
    tapTimer_ = Dispatch::after(kMultiTapInterval, this, [this] {
      tapTimer_ = 0;
      taps_ = 0;
    });
    return;
  }
  resetTaps();
  bool waitsForMultiTap = false;
  for (const auto &tap : mustFailTaps_)
    if (tap && tap->numberOfTapsRequired() > 1) waitsForMultiTap = true;
  if (!waitsForMultiTap) {
    recognize();
    return;
  }
  cancelPending();
  pending_ = Dispatch::after(kMultiTapInterval, this, [this] {
    pending_ = 0;
    if (!othersBlock() && view_ && view_->isVisible()) recognize();
  });
}

bool TapGestureRecognizer::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease)
    return false;
  if (!watches(watched)) return false;
  auto *mouse = static_cast<QMouseEvent *>(event);
  const QPoint global = mouse->globalPosition().toPoint();
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (mouse->button() != Qt::LeftButton) return false;
      state_ = State::Possible;
      pressed_ = true;
      pressGlobal_ = global;
      // A next tap far from the last one starts over.
      if (taps_ > 0 && (global - tapGlobal_).manhattanLength() > 4 * kAllowableMovement) resetTaps();
      return false;
    case QEvent::MouseMove:
      if (pressed_ && (qAbs(global.x() - pressGlobal_.x()) > kAllowableMovement ||
                       qAbs(global.y() - pressGlobal_.y()) > kAllowableMovement)) {
        pressed_ = false;
        resetTaps();
      }
      return false;
    case QEvent::MouseButtonRelease:
      if (mouse->button() != Qt::LeftButton || !pressed_) return false;
      pressed_ = false;
      tapGlobal_ = global;
      {
        QPointer<QObject> target(watched);
        tapCompleted();
        // The action may have taken the widget under the finger (and this
        // recogniser) with it: the release then goes no further.
        return target.isNull();
      }
    default:
      return false;
  }
}

}  // namespace ui
