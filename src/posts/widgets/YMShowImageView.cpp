/*
 * Builds a horizontal strip with one black scroll area per picture and fades the whole viewer in
 * once it is shown. pages_ and zooms_ run in parallel by picture index, while page_ names the
 * picture that double taps act on and is refreshed when scrolling comes to rest. Zooming goes
 * through zoomToRect, which resizes the image inside its scroll area and then scrolls it. A single
 * tap just runs the block given to show(), so taking the viewer away is up to that block.
 */
#include "YMShowImageView.h"

#include <QGraphicsOpacityEffect>
#include <QScrollBar>
#include <QScroller>

#include "ImageNamed.h"
#include "ImageView.h"
#include "PageScroll.h"
#include "TapGestureRecognizer.h"
#include "ViewAnimator.h"

YMShowImageView::YMShowImageView(const QRect &frame, int byClick, const QStringList &appendArray, QWidget *parent)
    : QWidget(parent), selfFrame_(frame) {
  setGeometry(frame);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::red);
  setPalette(pal);
  // Opacity 0 keeps the viewer invisible until show() fades it in. setAlpha casts the widget's
  // effect back to this type, so no other kind of effect may replace it.
  auto *effect = new QGraphicsOpacityEffect(this);
  effect->setOpacity(0);
  setGraphicsEffect(effect);

  const int w = frame.width(), h = frame.height();
  const int count = int(appendArray.size());
  auto *content = new QWidget;
  content->resize(qMax(1, w * count), h);
  pager_ = PageScroll::createPager(this, QRect(0, 0, w, h), content);
  PageScroll::setUp(pager_, count, w);
  for (int i = 0; i < count; ++i) {
    auto *image = new ui::ImageView(ui::Image::named(appendArray.at(i)));
    image->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
    image->setProperty("tag", kImageTagBase + i);
    image->resize(w, h);
    auto *pageArea = new QScrollArea(content);
    pageArea->setGeometry(i * w, 0, w, h);
    pageArea->setFrameShape(QFrame::NoFrame);
    pageArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pageArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pageArea->setAlignment(Qt::AlignCenter);
    // The image must keep the size zoomToRect gives it; a resizable area would stretch it back to
    // the viewport.
    pageArea->setWidgetResizable(false);
    pageArea->setStyleSheet(QStringLiteral("background: black;"));
    pageArea->setProperty("tag", kPageTagBase + i);
    pageArea->setWidget(image);
    pages_ << pageArea;
    zooms_ << 1.0;
  }

  auto *doubleTap = new ui::TapGestureRecognizer(this, [this](ui::TapGestureRecognizer *g) {
    if (QScrollArea *area = pageView(page_)) handleDoubleTap(g->locationInView(area->widget()));
  });
  doubleTap->setNumberOfTapsRequired(2);
  auto *singleTap = new ui::TapGestureRecognizer(this, [this](ui::TapGestureRecognizer *) { handleSingleTap(); });
  // Without this wait the first tap of a double tap would already run the close block.
  singleTap->requireGestureRecognizerToFail(doubleTap);

  connect(QScroller::scroller(pager_->viewport()), &QScroller::stateChanged, this, [this](QScroller::State s) {
    if (s == QScroller::Inactive) scrollViewDidEndDecelerating();
  });

  // Opens on the tapped picture.
  const int first = qBound(0, byClick - kFirstTag, qMax(0, count - 1));
  QScrollBar *bar = pager_->horizontalScrollBar();
  // With three pictures, tag 10001 gives index 2 and, at a width of 375, a target of 750. A tag
  // out of range lands on the nearest picture. Moving the bar directly does not go through the
  // scroller, so the animation's end block has to set page_ itself.
  const int target = first * w;
  ui::ViewAnimator::animate(
      this, kOpenScrollSeconds, [bar, target](double t) { bar->setValue(int(std::lround(target * t))); },
      [this] { scrollViewDidEndDecelerating(); });
}

YMShowImageView::~YMShowImageView() = default;

void YMShowImageView::show(QWidget *view, std::function<void()> didFinish) {
  removeImg_ = std::move(didFinish);
  if (view) setParent(view);
  // setParent hides a widget and moves it to its new parent's origin, so the frame and the
  // visibility are set again after it.
  setGeometry(selfFrame_);
  QWidget::show();
  raise();
  ui::ViewAnimator::animate(this, kFadeSeconds, [this](double t) { setAlpha(t); });
}

void YMShowImageView::setAlpha(double alpha) {
  alpha_ = alpha;
  static_cast<QGraphicsOpacityEffect *>(graphicsEffect())->setOpacity(alpha);
}

// An index out of range gives null here, which the zoom methods rely on before they touch zooms_.
QScrollArea *YMShowImageView::pageView(int i) const { return pages_.value(i).data(); }

ui::ImageView *YMShowImageView::imageView(int i) const {
  QScrollArea *area = pageView(i);
  return area ? qobject_cast<ui::ImageView *>(area->widget()) : nullptr;
}

double YMShowImageView::zoomScale(int i) const { return zooms_.value(i, 1.0); }

void YMShowImageView::setZoomScale(int i, double scale) {
  QScrollArea *area = pageView(i);
  if (!area) return;
  const QSize frame = selfFrame_.size();
  // A rectangle 1/scale the size of the frame makes zoomToRect arrive at that scale: 380 / 2 = 190
  // wide, and 380 / 190 = 2.
  zoomToRect(i, QRectF(0, 0, frame.width() / scale, frame.height() / scale));
}

void YMShowImageView::zoomToRect(int i, const QRectF &rect) {
  QScrollArea *area = pageView(i);
  ui::ImageView *image = imageView(i);
  if (!area || !image || rect.width() <= 0 || rect.height() <= 0) return;
  const QSize frame = selfFrame_.size();
  // The smaller ratio wins so that the whole rectangle fits: a 100 x 400 rectangle in a 400 x 800
  // frame gives min(4, 2) = 2.
  const double scale =
      qBound(kMinimumZoom, qMin(frame.width() / rect.width(), frame.height() / rect.height()), kMaximumZoom);
  zooms_[i] = scale;
  image->resize(int(std::lround(frame.width() * scale)), int(std::lround(frame.height() * scale)));
  // The ranges now, also while the page is hidden and has no resize events.
  area->horizontalScrollBar()->setRange(0, qMax(0, image->width() - area->viewport()->width()));
  // Both ranges must be set before the values below, because a scroll bar clamps its value to its
  // current range.
  area->verticalScrollBar()->setRange(0, qMax(0, image->height() - area->viewport()->height()));
  // The rectangle's top-left, at the new scale, comes to the page's top-left.
  area->horizontalScrollBar()->setValue(int(std::lround(rect.x() * scale)));
  area->verticalScrollBar()->setValue(int(std::lround(rect.y() * scale)));
}

void YMShowImageView::handleSingleTap() {
  // The local copy keeps the block alive while it runs, even if it destroys the viewer.
  if (auto block = removeImg_) block();
}

void YMShowImageView::handleDoubleTap(const QPoint &pointInPage) {
  const QSize frame = selfFrame_.size();
  if (doubleClick_) {
    // The point in the picture at zoom 1.
    const double current = zoomScale(page_);
    const QPointF at(pointInPage.x() / current, pointInPage.y() / current);
    const QSizeF size(frame.width() / kDoubleTapZoom, frame.height() / kDoubleTapZoom);
    // In a 380 wide frame a tap at x = 240 asks for 140 to 340, which scrolls to 266 and puts the
    // tapped point mid-page. Near an edge the scroll bar's range stops the move, so the point
    // stays off centre.
    zoomToRect(page_, QRectF(at.x() - size.width() / 2, at.y() - size.height() / 2, size.width(), size.height()));
  } else {
    zoomToRect(page_, QRectF(QPointF(0, 0), QSizeF(frame)));
  }
  doubleClick_ = !doubleClick_;
}

void YMShowImageView::scrollViewDidEndDecelerating() {
  if (!pager_ || selfFrame_.width() <= 0) return;
  // Whole-number division: at a width of 375 an offset of 750 is page 2. The guard above keeps a
  // zero width out of it.
  page_ = pager_->horizontalScrollBar()->value() / selfFrame_.width();
  for (const int neighbour : {page_ - 1, page_ + 1})
    if (neighbour >= 0 && neighbour < pages_.size() && zoomScale(neighbour) != 1.0) setZoomScale(neighbour, 1.0);
}
