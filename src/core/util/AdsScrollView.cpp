/*
 * Lays one picture and one set of page dots per URL side by side on a content widget and scrolls
 * it under a viewport one page wide. Setting the URLs rebuilds the pages and starts a repeating
 * timer, whose ticks advance currentPage_ and animate the horizontal scroll bar. Mouse drags move
 * the same scroll bar but leave currentPage_ alone, so the next tick goes on from the timer's own
 * page, not from the picture the user settled on.
 */
#include "AdsScrollView.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <cmath>

#include "ImageNamed.h"
#include "ImageView.h"
#include "PageControl.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "ViewAnimator.h"

AdsScrollView::AdsScrollView(const QRect &frame, QWidget *parent) : QScrollArea(parent), content_(new QWidget) {
  setGeometry(frame);
  // Without frame and scroll bars the viewport is as large as the widget, so a page of width()
  // fills it exactly.
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  content_->resize(0, frame.height());
  setWidget(content_);
  // Clicks on the pictures come to the pager (drag and tap).
  content_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

AdsScrollView *AdsScrollView::initWithFrame(const QRect &frame, QWidget *parent) {
  return new AdsScrollView(frame, parent);
}

// A picture a page, as wide as the pager now.
int AdsScrollView::pageWidth() const { return width(); }

int AdsScrollView::contentOffsetX() const { return horizontalScrollBar()->value(); }

void AdsScrollView::setContentOffsetX(int x, bool animated) {
  // A running animation would go on writing its own values to the scroll bar, so it ends before a
  // jump or a new move.
  ui::ViewAnimator::cancel(scrollAnimation_);
  scrollAnimation_ = 0;
  if (!animated) {
    horizontalScrollBar()->setValue(x);
    return;
  }
  const int from = contentOffsetX();
  // Linear between the two offsets: from 320 to 640, t = 0.5 writes 480.
  scrollAnimation_ = ui::ViewAnimator::animate(this, kScrollSeconds, [this, from, x](double t) {
    horizontalScrollBar()->setValue(int(std::lround(from + (x - from) * t)));
  });
}

QSize AdsScrollView::contentSize() const { return content_->size(); }

ui::ImageView *AdsScrollView::imageViewAt(int index) const { return images_.value(index); }
ui::PageControl *AdsScrollView::pageControlAt(int index) const { return dots_.value(index); }

void AdsScrollView::setAdsUrlArray(const QStringList &urls) {
  // An empty list returns before the restart below, so this stop is what leaves it without a
  // timer.
  timer_.stop();
  // The pictures of the last list go, so a shorter list shows nothing stale.
  for (ui::ImageView *v : images_) {
    RemoteImage::cancel(v);
    delete v;
  }
  qDeleteAll(dots_);
  images_.clear();
  dots_.clear();

  adsUrlArray_ = urls;
  const int n = int(urls.size());
  const QImage placeholder = ui::Image::named(QStringLiteral("xiangce"), size());
  for (int i = 0; i < n; ++i) {
    auto *view = new ui::ImageView(content_);
    view->setObjectName(QStringLiteral("tag%1").arg(kFirstTag + i));
    view->setProperty("tag", kFirstTag + i);
    view->setContentMode(ui::ImageView::ContentMode::ScaleToFill);
    view->show();
    RemoteImage::setImage(view, urls[i], placeholder);
    images_.append(view);
    auto *dots = new ui::PageControl(content_);
    dots->setNumberOfPages(n);
    dots->setCurrentPage(i);
    dots->show();
    dots->raise();
    dots_.append(dots);
  }
  // Starting on the last page makes the turn() below wrap to the first: with 3 pictures, 2 becomes
  // 3 and then 0.
  currentPage_ = n - 1;
  placePages();
  if (n == 0) {
    currentPage_ = 0;
    setContentOffsetX(0);
    return;
  }
  timer_.start(kTurnSeconds, [this] { turn(); });
  turn();
}

void AdsScrollView::placePages() {
  const int w = pageWidth(), h = height();
  const int dotsHeight = qRound(20 * ui::Screen::scaledFor(w));
  // Three pictures at width 320 make 960, so the largest offset is 640, the start of the last
  // page.
  content_->resize(w * int(images_.size()), h);
  for (int i = 0; i < images_.size(); ++i) {
    images_[i]->setGeometry(i * w, 0, w, h);
    dots_[i]->setGeometry(i * w, h - dotsHeight, w, dotsHeight);
  }
}

// The pictures follow the pager's size; the one in view stays in view.
void AdsScrollView::resizeEvent(QResizeEvent *event) {
  QScrollArea::resizeEvent(event);
  const int page = scrollAnimation_ ? currentPage_ : (event->oldSize().width() > 0 ? qRound(double(contentOffsetX()) / event->oldSize().width()) : currentPage_);
  placePages();
  // Offsets are multiples of the width: page 2 moves from 640 to 750 when the width grows from 320
  // to 375.
  if (!images_.isEmpty()) setContentOffsetX(qBound(0, page, int(images_.size()) - 1) * pageWidth());
}

void AdsScrollView::turn() {
  const int n = int(adsUrlArray_.size());
  if (n == 0) return;
  currentPage_ += 1;
  if (currentPage_ >= n) currentPage_ = 0;
  setContentOffsetX(pageWidth() * currentPage_, true);
}

void AdsScrollView::adsScrollViewTapped() {
  const int w = pageWidth();
  // With no pictures there is nothing to report.
  if (w <= 0 || !delegate_ || adsUrlArray_.isEmpty()) return;
  // Integer division names the page at the left edge: at width 320, offsets 320 to 639 give 1.
  delegate_->adScrollViewTappedWithIndex(contentOffsetX() / w);
}

void AdsScrollView::mousePressEvent(QMouseEvent *event) {
  pressing_ = true;
  dragged_ = false;
  pressPos_ = event->position().toPoint();
  pressOffset_ = contentOffsetX();
  event->accept();
}

void AdsScrollView::mouseMoveEvent(QMouseEvent *event) {
  if (!pressing_) return;
  const int dx = event->position().toPoint().x() - pressPos_.x();
  // Moves under 6 pixels still count as a tap; once a drag has begun, small distances count too.
  if (!dragged_ && std::abs(dx) < 6) return;
  dragged_ = true;
  ui::ViewAnimator::cancel(scrollAnimation_);
  horizontalScrollBar()->setValue(pressOffset_ - dx);
}

void AdsScrollView::mouseReleaseEvent(QMouseEvent *event) {
  if (!pressing_) return;
  pressing_ = false;
  event->accept();
  if (!dragged_) {
    adsScrollViewTapped();
    return;
  }
  // Paging: settle on the nearest picture. The timer's page stays as it was.
  const int w = pageWidth();
  // At width 320, offset 500 is 1.56 pages and settles on page 2, offset 470 on page 1.
  const int page = w > 0 ? qRound(double(contentOffsetX()) / w) : 0;
  setContentOffsetX(qBound(0, page, qMax(0, int(adsUrlArray_.size()) - 1)) * w, true);
}
