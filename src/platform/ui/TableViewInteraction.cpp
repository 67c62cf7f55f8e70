// ui::TableView: scrolling, selection, editing and touch handling.
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "TableView.h"

#include "TabBar.h"

namespace ui {

namespace {
constexpr int kSwipeThreshold = 20;
}  // namespace

QPoint TableView::contentOffset() const { return QPoint(0, verticalScrollBar()->value()); }

void TableView::setContentOffset(const QPoint &offset, bool) {
  if (!geometryValid_) layoutVisible();
  int y = offset.y();
  // The end (or past it) as the estimates put it is the end of the last row
  // as measured.
  if (pendingCount_ > 0 && y >= verticalScrollBar()->maximum()) {
    measureEnd();
    updateScrollRange();
    y = std::max(y, verticalScrollBar()->maximum());
  }
  verticalScrollBar()->setValue(y);  // clamped to the content by the bar
  layoutVisible();
}

void TableView::scrollToRowAtIndexPath(const IndexPath &path, ScrollPosition position, bool animated) {
  if (!geometryValid_) layoutVisible();
  if (TabBar::heightCovering(this) != bottomInset_) updateScrollRange();
  if (!layout_.contains(path)) return;  // a row that does not exist scrolls nowhere
  // The row and the screens around it at their heights, not scaled ones.
  if (pendingCount_ > 0) measureAround(path, viewportHeight(), viewportHeight());
  const QRect r = rectForRowAtIndexPath(path);
  // Rows end above a tab bar lying over the table.
  const int vh = std::max(1, viewportHeight() - bottomInset_);
  // Rows go under the pinned header of a plain table, not behind it.
  const int pinned = style_ == Style::Plain ? int(std::round(layout_.section(path.section).header)) : 0;
  int y = contentOffset().y();
  switch (position) {
    case ScrollPosition::Top:
      y = r.top() - pinned;
      break;
    case ScrollPosition::Middle:
      y = r.top() - (vh - r.height()) / 2;
      break;
    case ScrollPosition::Bottom:
      y = r.top() + r.height() - vh;
      break;
    case ScrollPosition::None:
      if (r.top() - pinned < y) y = r.top() - pinned;
      else if (r.top() + r.height() > y + vh) y = r.top() + r.height() - vh;
      break;
  }
  setContentOffset(QPoint(0, y), animated);
}

void TableView::setAllowsSelection(bool allows) {
  allowsSelection_ = allows;
  if (!allows && selected_.isValid()) deselectRowAtIndexPath(selected_, false);
}

void TableView::selectRowAtIndexPath(const IndexPath &path, bool animated, ScrollPosition position) {
  if (!layout_.contains(path)) return;
  if (selected_.isValid() && selected_ != path)
    if (TableViewCell *old = cellForRowAtIndexPath(selected_)) old->setSelected(false, animated);
  selected_ = path;
  if (TableViewCell *cell = cellForRowAtIndexPath(path)) cell->setSelected(true, animated);
  if (position != ScrollPosition::None) scrollToRowAtIndexPath(path, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath &path, bool animated) {
  if (!path.isValid() || path != selected_) return;
  selected_ = {};
  if (TableViewCell *cell = cellForRowAtIndexPath(path)) cell->setSelected(false, animated);
}

void TableView::setEditing(bool editing, bool) {
  editing_ = editing;
  swipeDelete_ = {};
  for (auto &[path, cell] : visible_) applyDeleteState(cell, path);
}

bool TableView::offersDelete(const IndexPath &path) {
  if (!layout_.contains(path) || !dataSource_ || !dataSource_->canEditRowAtIndexPath(this, path)) return false;
  const auto style =
      delegate_ ? delegate_->editingStyleForRowAtIndexPath(this, path) : TableViewCell::EditingStyle::Delete;
  return style == TableViewCell::EditingStyle::Delete;
}

void TableView::showDeleteConfirmationForRowAtIndexPath(const IndexPath &path) {
  const IndexPath old = swipeDelete_;
  swipeDelete_ = offersDelete(path) ? path : IndexPath{};
  if (TableViewCell *cell = cellForRowAtIndexPath(old)) applyDeleteState(cell, old);
  if (TableViewCell *cell = cellForRowAtIndexPath(path)) applyDeleteState(cell, path);
}

void TableView::applyDeleteState(TableViewCell *cell, const IndexPath &path) {
  const bool show = (editing_ || path == swipeDelete_) && offersDelete(path);
  if (!show && !cell->isShowingDeleteConfirmation()) return;
  cell->showDeleteConfirmation(show, show && delegate_ ? delegate_->titleForDeleteConfirmationButtonForRowAtIndexPath(this, path)
                                                       : TableViewCell::kDefaultDeleteTitle);
}

void TableView::commitDelete(TableViewCell *cell) {
  const IndexPath path = indexPathForCell(cell);
  if (!path.isValid() || !dataSource_) return;
  swipeDelete_ = {};
  cell->showDeleteConfirmation(false);
  const auto style =
      delegate_ ? delegate_->editingStyleForRowAtIndexPath(this, path) : TableViewCell::EditingStyle::Delete;
  dataSource_->commitEditingStyle(this, style, path);
}

void TableView::cancelTouch() { drag_.cancel(); }

// ---- Events ----

void TableView::resizeEvent(QResizeEvent *event) {
  QAbstractScrollArea::resizeEvent(event);
  // A new width or growth measures the rows again first, from the scroll
  // position as it was: the range set for the new height alone could cut it.
  if (geometryValid_ && laidOutForAnotherSize()) layoutVisible();
  updateScrollRange();
  layoutVisible();
}

// A table shown or moved may come to lie under a tab bar, or out of it.
void TableView::showEvent(QShowEvent *event) {
  QAbstractScrollArea::showEvent(event);
  updateScrollRange();
}

void TableView::moveEvent(QMoveEvent *event) {
  QAbstractScrollArea::moveEvent(event);
  updateScrollRange();
}

void TableView::scrollContentsBy(int, int) {
  if (contentOffset().y() > 0) wheeledToTop_ = false;
  layoutVisible();
  if (delegate_) delegate_->scrollViewDidScroll(this);
}

bool TableView::viewportEvent(QEvent *event) {
  // A list that does not scroll itself leaves the wheel to the page around it.
  if (event->type() == QEvent::Wheel && !scrollEnabled_) {
    event->ignore();
    return false;
  }
  // The tab bar may have come or gone since the last layout (a page shown
  // before its bar): the end is measured again before the member scrolls.
  if ((event->type() == QEvent::Wheel || event->type() == QEvent::MouseButtonPress) &&
      TabBar::heightCovering(this) != bottomInset_)
    updateScrollRange();
  if (event->type() != QEvent::Wheel) return QAbstractScrollArea::viewportEvent(event);
  const bool up = static_cast<QWheelEvent *>(event)->angleDelta().y() > 0;
  const bool handled = QAbstractScrollArea::viewportEvent(event);
  if (up && contentOffset().y() <= 0 && !wheeledToTop_) {
    wheeledToTop_ = true;
    if (delegate_) delegate_->scrollViewDidWheelToTop(this);
  }
  return handled;
}

ScrollDrag::Hooks TableView::dragHooks() {
  return {[this](const IndexPath &path, bool on) {
            if (TableViewCell *cell = cellForRowAtIndexPath(path)) cell->setHighlighted(on);
          },
          [this](int y) { setContentOffset(QPoint(0, y)); },
          [this] { return contentOffset().y(); },
          [this] {
            if (delegate_) delegate_->scrollViewDidScroll(this);
          },
          [this] {
            if (delegate_) delegate_->scrollViewDidEndDragging(this);
          }};
}

void TableView::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  event->accept();
  swiping_ = false;
  moved_ = false;
  const QPoint pos = event->position().toPoint();
  if (swipeDelete_.isValid()) {
    // A touch anywhere but on the delete button closes it and does nothing else.
    drag_.press(pos, {}, false);
    showDeleteConfirmationForRowAtIndexPath({});
    return;
  }
  drag_.press(pos, indexPathForRowAtPoint(pos + contentOffset()), allowsSelection_ && !editing_);
}

void TableView::mouseMoveEvent(QMouseEvent *event) {
  if (!drag_.pressing()) return event->accept();
  const QPoint delta = drag_.travel(event->position().toPoint());
  if (!drag_.dragging() && !swiping_) {
    if (std::abs(delta.y()) > ScrollDrag::kThreshold && std::abs(delta.y()) >= std::abs(delta.x())) {
      drag_.beginDrag();
    } else if (delta.x() < -kSwipeThreshold && std::abs(delta.x()) > std::abs(delta.y()) && !editing_ &&
               offersDelete(drag_.pressed())) {
      swiping_ = true;
      showDeleteConfirmationForRowAtIndexPath(drag_.pressed());
    }
    // A finger that travelled is no longer a tap.
    if (std::abs(delta.x()) > ScrollDrag::kThreshold) moved_ = true;
    if (swiping_ || moved_) drag_.unhighlight();
  }
  drag_.follow(event->position().toPoint(), scrollEnabled_);
}

void TableView::mouseReleaseEvent(QMouseEvent *event) {
  event->accept();
  if (!drag_.pressing() || event->button() != Qt::LeftButton) return;
  const IndexPath path = drag_.release();
  if (swiping_ || moved_ || !path.isValid() || !allowsSelection_ || editing_) return;
  if (indexPathForRowAtPoint(event->position().toPoint() + contentOffset()) != path) return;
  const IndexPath previous = selected_;
  selectRowAtIndexPath(path, false, ScrollPosition::None);
  if (previous.isValid() && previous != path && delegate_) delegate_->didDeselectRowAtIndexPath(this, previous);
  if (delegate_) delegate_->didSelectRowAtIndexPath(this, path);
}

}  // namespace ui
