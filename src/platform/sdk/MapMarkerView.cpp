/*
 * Keeps a marker's picture, its offset and its callout, and emits layoutChanged when one of them
 * is set so that a listener can place them again. The picture starts as the marker's own image or
 * the built-in pin, and the pin's offset lasts only as long as the pin. A callout is either given
 * ready or built by a maker on first read; it starts hidden and is deleted with this view.
 */
#include "MapMarkerView.h"

#include <QPainter>
#include <QPainterPath>

#include "MapCalloutView.h"
#include "MapPointMarker.h"

MapMarkerView::MapMarkerView(MapPointMarker *marker, const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent), marker_(marker), reuseIdentifier_(reuseIdentifier) {
  // The map hit-tests markers itself (topmost first), whatever they hold.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  const QImage own = marker ? marker->image() : QImage();
  if (own.isNull()) {
    setImage(defaultPinImage());
    // The pin's tip, not its middle, marks the coordinate.
    setCenterOffset(QPointF(0, -height() / 2.0));
    // Set last: setImage() clears the offset while this is true. The 34 high pin is shifted up by
    // 17.
    defaultPin_ = true;
  } else {
    setImage(own);
  }
}

MapMarkerView::~MapMarkerView() {
  // The callout may live on the map rather than inside this view.
  delete callout_.data();
}

// Replacing the default pin also discards an offset set before, so set the image first. A null
// image keeps the old size.
void MapMarkerView::setImage(const QImage &image) {
  if (defaultPin_) {
    // An image of the caller's own is centred on the coordinate.
    defaultPin_ = false;
    centerOffset_ = QPointF();
  }
  image_ = image;
  if (!image.isNull()) resize(image.deviceIndependentSize().toSize());
  update();
  emit layoutChanged();
}

void MapMarkerView::setCenterOffset(const QPointF &offset) {
  centerOffset_ = offset;
  emit layoutChanged();
}

MapCalloutView *MapMarkerView::calloutView() const {
  if (!callout_ && calloutMaker_) {
    // Made once: the maker is dropped before it runs.
    const auto maker = std::move(calloutMaker_);
    calloutMaker_ = nullptr;
    callout_ = maker();
    // A maker that returned null is not asked again.
    if (callout_) callout_->hide();
  }
  return callout_;
}

void MapMarkerView::setCalloutMaker(std::function<MapCalloutView *()> maker) {
  // Must come first, as it clears the maker too.
  setCalloutView(nullptr);
  calloutMaker_ = std::move(maker);
  emit layoutChanged();
}

void MapMarkerView::setCalloutView(MapCalloutView *callout) {
  calloutMaker_ = nullptr;
  // Without this, setting the same callout again would delete it.
  if (callout_ == callout) return;
  delete callout_.data();
  callout_ = callout;
  if (callout_) callout_->hide();
  emit layoutChanged();
}

void MapMarkerView::paintEvent(QPaintEvent *) {
  if (image_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(rect(), image_);
}

QImage MapMarkerView::defaultPinImage() {
  static const QImage pin = [] {
    // Drawn in 24x34 units on 48x68 pixels, so it stays sharp on dense screens.
    const int w = 24, h = 34;
    QImage img(w * 2, h * 2, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath drop;
    drop.moveTo(w / 2.0, h - 1.0);
    drop.cubicTo(w / 2.0 - 4, h - 10, 1, h / 2.0 - 2, 1, w / 2.0);
    // The negative sweep runs clockwise, from the left edge over the top to the right.
    drop.arcTo(QRectF(1, 1, w - 2, w - 2), 180, -180);
    drop.cubicTo(w - 1, h / 2.0 - 2, w / 2.0 + 4, h - 10, w / 2.0, h - 1.0);
    p.setPen(QPen(QColor(160, 30, 30), 1));
    p.setBrush(QColor(230, 60, 50));
    p.drawPath(drop);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(w / 2.0, w / 2.0), 4.5, 4.5);
    return img;
  }();
  return pin;
}
