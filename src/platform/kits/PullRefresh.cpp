/*
 * Adds pull-to-refresh at the top and pull-to-load at the bottom of a scroll area by watching its
 * events, without subclassing it. One helper per area, kept as its child, holds both actions.
 * Drags and wheel turns past an edge are measured in eventFilter(); enough of them calls
 * beginPullDown() or beginPullUp(), which shows a strip and runs the action. The strip stays and
 * that direction ignores further pulls until the caller reports the end with endPullDown() or
 * endPullUp().
 */
#include "PullRefresh.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <QAbstractScrollArea>

namespace {
constexpr int kStripHeight = 30;
}  // namespace

PullRefresh::PullRefresh(QAbstractScrollArea *table) : QObject(table), table_(table) {
  setObjectName(QStringLiteral("PullRefresh"));
  // Mouse and wheel input is taken from the viewport; the area itself is watched for resizes,
  // which move the strips.
  table->viewport()->installEventFilter(this);
  table->installEventFilter(this);
}

// The helper is found by its object name among direct children, so callers need not keep a
// pointer, and a nested area's helper is not picked up.
PullRefresh *PullRefresh::of(const QAbstractScrollArea *table) {
  return table ? table->findChild<PullRefresh *>(QStringLiteral("PullRefresh"), Qt::FindDirectChildrenOnly) : nullptr;
}

// A second call reuses the helper and replaces only this action; a pull-up action stays as it was.
PullRefresh *PullRefresh::addPullDown(QAbstractScrollArea *table, std::function<void()> action) {
  if (!table) return nullptr;
  PullRefresh *p = of(table);
  if (!p) p = new PullRefresh(table);
  p->pullDown_ = std::move(action);
  return p;
}

PullRefresh *PullRefresh::addPullUp(QAbstractScrollArea *table, std::function<void()> action) {
  if (!table) return nullptr;
  PullRefresh *p = of(table);
  if (!p) p = new PullRefresh(table);
  p->pullUp_ = std::move(action);
  return p;
}

// Must be called when the action's work is done, even if it failed. Harmless when nothing is
// running.
void PullRefresh::endPullDown(QAbstractScrollArea *table) {
  PullRefresh *p = of(table);
  if (!p) return;
  p->refreshingDown_ = false;
  if (p->topStrip_) p->topStrip_->hide();
}

void PullRefresh::endPullUp(QAbstractScrollArea *table) {
  PullRefresh *p = of(table);
  if (!p) return;
  p->refreshingUp_ = false;
  if (p->bottomStrip_) p->bottomStrip_->hide();
}

bool PullRefresh::isPullingDown(const QAbstractScrollArea *table) {
  const PullRefresh *p = of(table);
  return p && p->refreshingDown_;
}

bool PullRefresh::isPullingUp(const QAbstractScrollArea *table) {
  const PullRefresh *p = of(table);
  return p && p->refreshingUp_;
}

// The flag and strip are set before the action runs, because the action may finish at once and
// call endPullDown(). Showing the strip afterwards would leave it on screen.
void PullRefresh::beginPullDown() {
  if (!table_ || !pullDown_ || refreshingDown_) return;
  refreshingDown_ = true;
  strip(true)->show();
  strip(true)->raise();
  // A copy: the action may replace the helper's actions.
  const std::function<void()> action = pullDown_;
  action();
}

void PullRefresh::beginPullUp() {
  if (!table_ || !pullUp_ || refreshingUp_) return;
  refreshingUp_ = true;
  strip(false)->show();
  strip(false)->raise();
  const std::function<void()> action = pullUp_;
  action();
}

bool PullRefresh::atTop() const { return !table_ || table_->verticalScrollBar()->value() <= 0; }

// When the content fits, the maximum equals the minimum and both edges count as reached, so a
// short list can be pulled either way.
bool PullRefresh::atBottom() const {
  if (!table_) return true;
  return table_->verticalScrollBar()->value() >= table_->verticalScrollBar()->maximum();
}

QLabel *PullRefresh::strip(bool top) {
  QPointer<QLabel> &slot = top ? topStrip_ : bottomStrip_;
  if (!slot) {
    // The label belongs to the area, not its viewport, so it does not move with the scrolled
    // content.
    slot = new QLabel(top ? QStringLiteral("正在刷新...") : QStringLiteral("正在加载..."), table_);
    slot->setAlignment(Qt::AlignCenter);
    slot->setAutoFillBackground(true);
    QPalette pal = slot->palette();
    pal.setColor(QPalette::Window, QColor(245, 245, 245));
    pal.setColor(QPalette::WindowText, QColor(120, 120, 120));
    slot->setPalette(pal);
    slot->hide();
  }
  placeStrips();
  return slot;
}

void PullRefresh::placeStrips() {
  if (!table_) return;
  const QRect area = table_->viewport()->geometry();
  if (topStrip_) topStrip_->setGeometry(area.left(), area.top(), area.width(), kStripHeight);
  // QRect::bottom() is the last row inside, hence the + 1: a viewport from 0 to 399 puts the strip
  // at 370 to 399.
  if (bottomStrip_) bottomStrip_->setGeometry(area.left(), area.bottom() + 1 - kStripHeight, area.width(), kStripHeight);
}

bool PullRefresh::eventFilter(QObject *watched, QEvent *event) {
  // Only these matter; the others also come while the table is being
  // destroyed, when it must not be reached.
  switch (event->type()) {
    case QEvent::Resize:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
      break;
    default:
      return false;
  }
  if (!table_) return false;
  // Mouse events that reach the area itself are left out, so that only the viewport's are
  // measured.
  if (watched == table_.data()) {
    if (event->type() == QEvent::Resize) placeStrips();
    return false;
  }
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const int y = static_cast<QMouseEvent *>(event)->position().toPoint().y();
      pressing_ = true;
      // Both anchors start at the press; the moves below shift each one for as long as its edge is
      // not reached.
      topAnchor_ = bottomAnchor_ = y;
      break;
    }
    case QEvent::MouseMove: {
      if (!pressing_) break;
      const int y = static_cast<QMouseEvent *>(event)->position().toPoint().y();
      // The distance past an edge counts from where the edge was reached.
      if (!atTop()) topAnchor_ = y;
      if (!atBottom()) bottomAnchor_ = y;
      break;
    }
    case QEvent::MouseButtonRelease: {
      if (!pressing_) break;
      pressing_ = false;
      const int y = static_cast<QMouseEvent *>(event)->position().toPoint().y();
      // Example: a press at 100, the last move away from the top at 180 and a release at 230 count
      // as 50, not 130. On a short list at both edges, the sign of the distance picks the
      // direction.
      if (atTop() && y - topAnchor_ >= kTriggerDistance) beginPullDown();
      else if (atBottom() && bottomAnchor_ - y >= kTriggerDistance) beginPullUp();
      break;
    }
    case QEvent::Wheel: {
      const int dy = static_cast<QWheelEvent *>(event)->angleDelta().y();
      // The filter runs before the area scrolls, so the turn that brings the list to its edge is
      // not counted. A usual notch of 120 adds kWheelStep.
      if (dy > 0 && atTop()) {
        wheelPastBottom_ = 0;
        wheelPastTop_ += kWheelStep * dy / 120;
        if (wheelPastTop_ >= kTriggerDistance) {
          wheelPastTop_ = 0;
          beginPullDown();
        }
      } else if (dy < 0 && atBottom()) {
        wheelPastTop_ = 0;
        wheelPastBottom_ += kWheelStep * -dy / 120;
        if (wheelPastBottom_ >= kTriggerDistance) {
          wheelPastBottom_ = 0;
          beginPullUp();
        }
      } else {
        // Scrolling away from the edge, or a purely sideways turn, starts the count again.
        wheelPastTop_ = wheelPastBottom_ = 0;
      }
      break;
    }
    default:
      break;
  }
  // Events are only observed; the area still gets them and scrolls as usual.
  return false;
}
