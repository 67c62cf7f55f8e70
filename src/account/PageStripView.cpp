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
        slide_ = 0;
        if (done) done();
      });
}

void PageStripView::resizeEvent(QResizeEvent *) { layoutContent(); }

void PageStripView::mousePressEvent(QMouseEvent *event) {
  if (onTap_) onTap_();
  event->accept();
}

void PageStripView::layoutContent() {
  // A content height of 0 means "as tall as the strip": no vertical scrolling.
  const int h = contentSize_.height() > 0 ? int(std::lround(contentSize_.height())) : height();
  content_->setGeometry(-int(std::lround(offsetX_)), 0, int(std::lround(contentSize_.width())), h);
}
