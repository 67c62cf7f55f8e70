/*
 * Follows how far a table is pulled past its top and paints a drop stretched to that length.
 * Scrolling copies the table's pull into pull_, and place turns pull_ and refreshing_ into the
 * widget's geometry and visibility, which the painting then fills. Letting go either collapses the
 * drop or sets refreshing_, which holds it open until finishRefresh.
 */
#include "SlimeRefreshView.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "TableView.h"

SlimeRefreshView::SlimeRefreshView(ui::TableView *table) : QWidget(table ? table->viewport() : nullptr), table_(table) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void SlimeRefreshView::place() {
  if (!table_) return;
  // A running refresh keeps the height at 44 or more, even with pull_ back at 0; a pull of 70
  // still gives 70.
  const int height = int(std::max(pull_, refreshing_ ? kTriggerDistance : 0.0));
  setGeometry(0, int(upInset_), table_->viewport()->width(), height);
  setVisible(height > 0);
  if (height > 0) raise();
  update();
}

void SlimeRefreshView::onScroll() {
  if (!table_) return;
  pull_ = table_->pullDistance();
  if (missWhenApplying_ && pull_ <= 0 && !refreshing_) {
    hide();
    return;
  }
  place();
}

void SlimeRefreshView::onDragEnd() {
  if (!table_ || refreshing_) return;
  const bool start = table_->pullDistance() >= kTriggerDistance;
  pull_ = 0;
  if (!start) {
    place();
    return;
  }
  beginRefresh();
}

void SlimeRefreshView::beginRefresh() {
  if (!table_ || refreshing_) return;
  // Set before the listener runs, so a nested call returns early and a listener may call
  // finishRefresh at once.
  refreshing_ = true;
  place();
  if (listener_) listener_->onRefreshStart(this);
}

void SlimeRefreshView::finishRefresh() {
  refreshing_ = false;
  pull_ = 0;
  place();
}

void SlimeRefreshView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (background_.alpha() > 0) p.fillRect(rect(), background_);
  // A drop hanging from the top: a circle that stretches into a tail.
  const double w = width();
  const double r = std::min(14.0, height() / 2.0 - 2);
  if (r <= 2) return;
  const QPointF top(w / 2, r + 4);
  // At height 44, r is 14, stretch 8 and tail about 12.1; longer pulls thin the tail down to 3.
  const double stretch = std::max(0.0, height() - 2 * r - 8);
  const double tail = std::max(3.0, r * (1.0 - std::min(1.0, stretch / 60.0)));
  QPainterPath path;
  path.addEllipse(top, r, r);
  QPainterPath drop;
  drop.moveTo(top.x() - r, top.y());
  drop.quadTo(top.x() - tail, top.y() + stretch, top.x(), top.y() + stretch + tail);
  drop.quadTo(top.x() + tail, top.y() + stretch, top.x() + r, top.y());
  path = path.united(drop);
  if (shadowBlur_ > 0) {
    p.setPen(QPen(shadowColor_.lighter(130), lineWidth_ + shadowBlur_ / 2));
    p.drawPath(path);
  }
  p.setPen(QPen(skinColor_, lineWidth_));
  p.setBrush(bodyColor_);
  p.drawPath(path);
}
