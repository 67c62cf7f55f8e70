/*
 * A button that paints itself entirely, without the style's own drawing. The setters for its look
 * store a value and ask for a repaint; paintEvent then layers colour, picture, pressed shade and
 * title.
 */
#include "RoundImageButton.h"

#include <QPainter>
#include <QPainterPath>

RoundImageButton::RoundImageButton(QWidget *parent) : QPushButton(parent) {
  setFlat(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void RoundImageButton::setBackgroundImage(const QImage &image) {
  image_ = image;
  update();
}

void RoundImageButton::setBackgroundColor(const QColor &color) {
  background_ = color;
  update();
}

void RoundImageButton::setTitleColor(const QColor &color) {
  titleColor_ = color;
  update();
}

void RoundImageButton::setCornerRadius(double radius) {
  radius_ = radius;
  update();
}

void RoundImageButton::setTag(long tag) {
  tag_ = tag;
  // Also kept as a dynamic property, readable through a plain QObject pointer.
  setProperty("tag", qlonglong(tag));
}

void RoundImageButton::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  // At 64 by 64 a radius of 32 gives a circle, and 0 a plain rectangle.
  clip.addRoundedRect(QRectF(rect()), radius_, radius_);
  p.setClipPath(clip);
  if (background_.alpha() > 0) p.fillRect(rect(), background_);
  // The picture is stretched to the whole button, whatever its own proportions.
  if (!image_.isNull()) p.drawImage(QRectF(rect()), image_);
  if (isDown()) p.fillRect(rect(), QColor(0, 0, 0, 60));  // pressed look
  if (!text().isEmpty()) {
    p.setPen(titleColor_);
    p.drawText(rect(), Qt::AlignCenter, text());
  }
}
