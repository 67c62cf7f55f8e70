#include "PlacementWatch.h"

#include <QEvent>

namespace ui {

PlacementWatch::PlacementWatch(std::function<void()> place, QObject *parent)
    : QObject(parent), place_(std::move(place)) {}

void PlacementWatch::watch(QWidget *from, bool withAncestors) {
  stop();
  from_ = from;
  withAncestors_ = withAncestors;
  for (QWidget *w = from; w; w = w->parentWidget()) {
    w->installEventFilter(this);
    watched_.append(w);
    if (!withAncestors || w->isWindow()) break;
  }
}

void PlacementWatch::watchAlso(QWidget *widget) {
  if (!widget) return;
  widget->installEventFilter(this);
  watched_.append(widget);
}

void PlacementWatch::stop() {
  for (const QPointer<QWidget> &w : watched_)
    if (w) w->removeEventFilter(this);
  watched_.clear();
  from_ = nullptr;
}

bool PlacementWatch::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
    case QEvent::ParentChange:
      // A new chain above the widget: watch that one instead.
      if (withAncestors_ && from_) {
        QWidget *from = from_;
        watch(from, true);
      }
      [[fallthrough]];
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Hide:
      // Placing may move what is watched (a view inside the window); one
      // placing at a time.
      if (!placing_ && place_) {
        placing_ = true;
        place_();
        placing_ = false;
      }
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ui
