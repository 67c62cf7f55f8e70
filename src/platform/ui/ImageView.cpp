#include "ImageView.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

ImageView::ImageView(QWidget *parent) : QLabel(parent) {}

ImageView::ImageView(const QImage &image, QWidget *parent) : QLabel(parent), image_(image) {
  if (!image.isNull()) resize(image.size());
}

void ImageView::setImage(const QImage &image) {
  image_ = image;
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

void ImageView::paintEvent(QPaintEvent *event) {
  QLabel::paintEvent(event);  // background and frame, if any were set
  if (image_.isNull() || width() <= 0 || height() <= 0) return;
  QPainter painter(this);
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
    target = QRectF(QPointF(frame.center().x() - fitted.width() / 2, frame.center().y() - fitted.height() / 2),
                    fitted);
  }
  painter.drawImage(target, image_, source);
}

}  // namespace ui
