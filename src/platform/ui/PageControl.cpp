/*
 * Paints a centred row of dots and lets mouse events through to what lies beneath. Setters store a
 * value and ask for a repaint.
 */
#include "PageControl.h"

#include <QPainter>
#include <algorithm>

namespace ui {

PageControl::PageControl(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void PageControl::setNumberOfPages(int pages) {
  pages_ = std::max(0, pages);
  // Fits the current page to the new count: going from 5 pages to 3 moves page 4 to 2.
  setCurrentPage(current_);
}

void PageControl::setCurrentPage(int page) {
  current_ = pages_ == 0 ? 0 : std::clamp(page, 0, pages_ - 1);
  update();
}

void PageControl::setPageIndicatorTintColor(const QColor &c) {
  tint_ = c;
  update();
}

void PageControl::setCurrentPageIndicatorTintColor(const QColor &c) {
  currentTint_ = c;
  update();
}

void PageControl::paintEvent(QPaintEvent *) {
  if (pages_ == 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A faint rim keeps the dots visible on light pictures too.
  p.setPen(QPen(QColor(0, 0, 0, 50), 0.8));
  const double dot = 7, gap = 9;
  // Three dots take 39; at width 100 they start at 30.5, 46.5 and 62.5.
  const double total = pages_ * dot + (pages_ - 1) * gap;
  double x = (width() - total) / 2;
  const double y = (height() - dot) / 2;
  for (int i = 0; i < pages_; ++i, x += dot + gap) {
    p.setBrush(i == current_ ? currentTint_ : tint_);
    p.drawEllipse(QRectF(x, y, dot, dot));
  }
}

}  // namespace ui
