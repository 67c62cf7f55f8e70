/*
 * Paints an image into the widget's frame by content mode and corner radius, and keeps the scaled,
 * clipped result as a pixmap for later repaints. The setters store a value and ask for a repaint;
 * paintEvent() compares the current state with the one stored beside the pixmap and redraws it
 * through drawPicture() on a difference. The same drawPicture() paints straight to the widget when
 * the pixmap would not land on whole device pixels.
 */
#include "ImageView.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <cmath>

namespace ui {

ImageView::ImageView(QWidget *parent) : QLabel(parent) {}

ImageView::ImageView(const QImage &image, QWidget *parent) : QLabel(parent), image_(image) {
  if (!image.isNull()) resize(image.size());
}

void ImageView::setImage(const QImage &image) {
  image_ = image;
  // paintEvent() returns early for a null image, so the old pixmap would otherwise stay in memory.
  if (image_.isNull()) cache_ = QPixmap();
  update();
}

void ImageView::setContentMode(ContentMode mode) {
  mode_ = mode;
  update();
}

void ImageView::setCornerRadius(double radius) {
  radius_ = radius;
  update();
}

QSize ImageView::sizeHint() const { return image_.isNull() ? QLabel::sizeHint() : image_.size(); }

void ImageView::drawPicture(QPainter &painter) const {
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = rect();
  if (radius_ > 0) {
    QPainterPath clip;
    clip.addRoundedRect(frame, radius_, radius_);
    painter.setClipPath(clip);
  }
  QRectF target = frame;
  QRectF source(QPointF(0, 0), QSizeF(image_.size()));
  if (mode_ != ContentMode::ScaleToFill) {
    QSizeF fitted = QSizeF(image_.size()).scaled(frame.size(), mode_ == ContentMode::ScaleAspectFit
                                                                     ? Qt::KeepAspectRatio
                                                                     : Qt::KeepAspectRatioByExpanding);
    // A 100x50 image in a 50x50 frame fits as 50x25 at y 12.5, or fills as 100x50 at x -25 with
    // the sides cut off.
    target = QRectF(QPointF(frame.center().x() - fitted.width() / 2, frame.center().y() - fitted.height() / 2),
                    fitted);
  }
  painter.drawImage(target, image_, source);
}

void ImageView::paintEvent(QPaintEvent *event) {
  QLabel::paintEvent(event);  // background and frame, if any were set
  if (image_.isNull() || width() <= 0 || height() <= 0) return;
  QPainter painter(this);
  // Smooth scaling under a rounded clip costs milliseconds for a list's
  // avatars; the picture is drawn once for a state and blitted on every
  // repaint. Only a whole-pixel placement at one scale blits to the same
  // pixels; anything else (a rotated or fractional render) draws directly.
  const QTransform device = painter.deviceTransform();
  const qreal ratio = device.m11();
  const bool blittable = device.type() <= QTransform::TxScale && ratio > 0 && device.m22() == ratio &&
                         device.dx() == std::floor(device.dx()) && device.dy() == std::floor(device.dy());
  if (!blittable) {
    drawPicture(painter);
    return;
  }
  if (cache_.isNull() || cacheSize_ != size() || cacheMode_ != mode_ || cacheRadius_ != radius_ ||
      cacheRatio_ != ratio || cacheImageKey_ != image_.cacheKey()) {
    // Rounded up to cover the last partial pixel: 33 wide at ratio 1.5 is 49.5, so 50.
    QImage picture(QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))),
                   QImage::Format_ARGB32_Premultiplied);
    // Lets drawPicture() keep working in widget coordinates while it fills the denser pixels.
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
      // This painter must end before the image is moved into the pixmap, hence the inner scope.
      QPainter p(&picture);
      drawPicture(p);
    }
    cache_ = QPixmap::fromImage(std::move(picture));
    cacheSize_ = size();
    cacheMode_ = mode_;
    cacheRadius_ = radius_;
    cacheRatio_ = ratio;
    cacheImageKey_ = image_.cacheKey();
  }
  painter.drawPixmap(QPointF(0, 0), cache_);
}

}  // namespace ui
