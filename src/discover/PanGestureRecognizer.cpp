/*
 * An event filter on a view and its descendants turns left-button mouse events into pan states. A
 * press records where the finger went down, the moves are measured against that point until the
 * pan begins, and the release ends it. Began, Changed, Ended and Cancelled go through setState,
 * which calls the action; Possible and Failed are written straight to state_, so a plain tap never
 * reaches the action.
 */
#include "PanGestureRecognizer.h"

#include <QAbstractButton>
#include <QLineF>
#include <QMouseEvent>

PanGestureRecognizer::PanGestureRecognizer(Action action, QObject *parent)
    : QObject(parent), action_(std::move(action)) {}

void PanGestureRecognizer::attachTo(QWidget *view) {
  view_ = view;
  watch(view);
}

// Installing the filter twice on one widget does no harm, as Qt keeps it once per object.
void PanGestureRecognizer::watch(QWidget *w) {
  w->installEventFilter(this);
  for (QWidget *child : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) watch(child);
}

void PanGestureRecognizer::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (!on && (state_ == State::Began || state_ == State::Changed)) setState(State::Cancelled);
  if (!on) tracking_ = false;
}

QPointF PanGestureRecognizer::toView(QWidget *w, const QPointF &local) const {
  if (!view_ || w == view_) return local;
  // A child at (30, 84) in the view that gets a press at (5, 5) reports (35, 89), so points from
  // different widgets compare directly.
  return local + QPointF(w->mapTo(view_, QPoint(0, 0)));
}

void PanGestureRecognizer::setState(State s) {
  state_ = s;
  if (action_) action_(this);
}

bool PanGestureRecognizer::eventFilter(QObject *watched, QEvent *event) {
  auto *w = qobject_cast<QWidget *>(watched);
  if (!w || !view_ || !enabled_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto *e = static_cast<QMouseEvent *>(event);
      // A second press while one is tracked is ignored, which keeps the first start point.
      if (e->button() != Qt::LeftButton || tracking_) return false;
      tracking_ = true;
      state_ = State::Possible;
      pressedOn_ = w;
      pressAt_ = location_ = toView(w, e->position());
      // The view itself keeps the touch so that the moves come to it.
      return w == view_;
    }
    case QEvent::MouseMove: {
      auto *e = static_cast<QMouseEvent *>(event);
      if (!tracking_) return false;
      location_ = toView(w, e->position());
      if (state_ == State::Possible) {
        // From (100, 100) to (106, 108) is exactly 10 points, which is enough to begin.
        if (QLineF(pressAt_, location_).length() < kHysteresis) return false;
        // The pan takes the touch: the button under the finger lets go.
        if (auto *button = qobject_cast<QAbstractButton *>(pressedOn_.data())) button->setDown(false);
        setState(State::Began);
      } else {
        setState(State::Changed);
      }
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto *e = static_cast<QMouseEvent *>(event);
      if (!tracking_ || e->button() != Qt::LeftButton) return false;
      tracking_ = false;
      const bool panning = state_ == State::Began || state_ == State::Changed;
      if (!panning) {
        state_ = State::Failed;
        return false;  // a tap: the button under the finger fires
      }
      // The location is updated before Ended, so the action reads the release point.
      location_ = toView(w, e->position());
      setState(State::Ended);
      return true;
    }
    default:
      return false;
  }
}
