/*
 * Filters the application's mouse events to tell a held press from a tap. A left press on the view
 * or its descendants starts a timer; straying or releasing cancels it. If it fires while the view
 * is visible, the state becomes Began and the action runs, and the later release runs the action
 * again as Ended.
 */
#include "LongPressGestureRecognizer.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include "Dispatch.h"

namespace ui {

LongPressGestureRecognizer::LongPressGestureRecognizer(QWidget *view, Action action)
    : QObject(view), view_(view), action_(std::move(action)) {
  // Presses land on the deepest widget under the finger (a bubble takes its
  // own), so the recogniser looks at every press on its way.
  QCoreApplication::instance()->installEventFilter(this);
}

LongPressGestureRecognizer::~LongPressGestureRecognizer() {
  cancelTimer();
  if (QCoreApplication *app = QCoreApplication::instance()) app->removeEventFilter(this);
}

QPoint LongPressGestureRecognizer::locationInView(QWidget *in) const {
  if (!in) return pressGlobal_;
  return in->mapFromGlobal(pressGlobal_);
}

bool LongPressGestureRecognizer::watches(QObject *target) const {
  auto *w = qobject_cast<QWidget *>(target);
  return w && view_ && (w == view_ || view_->isAncestorOf(w));
}

void LongPressGestureRecognizer::cancelTimer() {
  if (timer_) Dispatch::cancel(timer_);
  timer_ = 0;
}

bool LongPressGestureRecognizer::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return false;
  if (!watches(watched)) return false;
  auto *mouse = static_cast<QMouseEvent *>(event);
  const QPoint global = mouse->globalPosition().toPoint();
  switch (type) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton) return false;
      // A press ignored by a child is offered to its parent and passes here again, so the earlier
      // timer goes first; otherwise two could fire.
      cancelTimer();
      state_ = State::Possible;
      pressGlobal_ = global;
      timer_ = Dispatch::after(minimumPressDuration_, this, [this] {
        timer_ = 0;
        if (!view_ || !view_->isVisible()) return;
        state_ = State::Began;
        if (action_) action_(this);
      });
      return false;
    case QEvent::MouseMove:
      // Each axis may stray by 10: a move of (10, 10) keeps the timer, (11, 0) cancels it.
      if (timer_ && ((global - pressGlobal_).manhattanLength() > 2 * kAllowableMovement ||
                     qAbs(global.x() - pressGlobal_.x()) > kAllowableMovement ||
                     qAbs(global.y() - pressGlobal_.y()) > kAllowableMovement))
        cancelTimer();
      return state_ == State::Began;
    case QEvent::MouseButtonRelease:
      cancelTimer();
      if (state_ == State::Began) {
        // Ended is seen only inside the action, which must leave this object alive because the
        // state is reset afterwards.
        state_ = State::Ended;
        if (action_) action_(this);
        state_ = State::Possible;
        return true;
      }
      state_ = State::Possible;
      return false;
    default:
      return false;
  }
}

}  // namespace ui
