/*
 * Places a wide content widget behind a narrower strip and scrolls by moving it to a negative x.
 * Two modes share layoutContent: a free offset in pixels, or, once addPage has been used, a
 * position counted in pages from which the offset is derived. Both kinds of movement use the
 * single slide_ handle, so a new one cancels the one before.
 */
#include "PageStripView.h"

#include <QMouseEvent>
#include <cmath>

#include "ViewAnimator.h"

PageStripView::PageStripView(QWidget *parent) : QWidget(parent), content_(new QWidget(this)) {
  content_->setObjectName(QStringLiteral("scrollContent"));
}

void PageStripView::setContentSize(const QSizeF &size) {
  contentSize_ = size;
  layoutContent();
}

void PageStripView::setContentOffsetX(double x) {
  ui::ViewAnimator::cancel(slide_);
  slide_ = 0;
  offsetX_ = x;
  layoutContent();
}

void PageStripView::slideToOffsetX(double x, double seconds, std::function<void()> done) {
  ui::ViewAnimator::cancel(slide_);
  const double from = offsetX_;
  slide_ = ui::ViewAnimator::animate(
      this, seconds,
      [this, from, x](double t) {
        offsetX_ = from + (x - from) * t;
        layoutContent();
      },
      [this, done = std::move(done)] {
        // Cleared before done runs, so a slide started from inside done keeps its own handle.
        slide_ = 0;
        if (done) done();
      });
}

QWidget *PageStripView::addPage() {
  auto *page = new QWidget(content_);
  page->setObjectName(QStringLiteral("stripPage%1").arg(pages_.size()));
  pages_ << page;
  layoutContent();
  return page;
}

void PageStripView::showPage(int index) {
  ui::ViewAnimator::cancel(slide_);
  slide_ = 0;
  current_ = index;
  pagePosition_ = index;
  layoutContent();
}

void PageStripView::slideToPage(int index, double seconds, std::function<void()> done) {
  ui::ViewAnimator::cancel(slide_);
  // Starts from where the strip stands, even in the middle of a replaced slide: from 0.5 to page
  // 2, half the time gives 1.25. current_ already names the target.
  const double from = pagePosition_;
  current_ = index;
  slide_ = ui::ViewAnimator::animate(
      this, seconds,
      [this, from, index](double t) {
        pagePosition_ = from + (index - from) * t;
        layoutContent();
      },
      [this, index, done = std::move(done)] {
        slide_ = 0;
        pagePosition_ = index;
        layoutContent();
        if (done) done();
      });
}

void PageStripView::resizeEvent(QResizeEvent *) { layoutContent(); }

void PageStripView::mousePressEvent(QMouseEvent *event) {
  if (onTap_) onTap_();
  event->accept();
}

void PageStripView::layoutContent() {
  if (!pages_.isEmpty()) {
    // Pages as large as the strip now, the offset in whole pages: a resize
    // keeps the page shown where it is.
    const int w = width(), h = height();
    contentSize_ = QSizeF(double(pages_.size()) * w, 0);
    // At width 320 and position 1.5 the offset is 480, so the content sits at x -480.
    offsetX_ = pagePosition_ * w;
    for (int i = 0; i < pages_.size(); ++i) {
      if (!pages_[i]) continue;
      pages_[i]->setGeometry(i * w, 0, w, h);
      // At position 0.25 pages 0 and 1 show, while page 2 is 1.75 away and hidden; at exactly 1
      // only page 1 shows.
      pages_[i]->setVisible(std::abs(i - pagePosition_) < 1.0);
    }
  }
  // A content height of 0 means "as tall as the strip": no vertical scrolling.
  const int h = contentSize_.height() > 0 ? int(std::lround(contentSize_.height())) : height();
  content_->setGeometry(-int(std::lround(offsetX_)), 0, int(std::lround(contentSize_.width())), h);
}
