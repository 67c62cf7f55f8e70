/*
 * Draws a button entirely by itself, using QPushButton for input, pressed state, title and icon
 * storage. The named picture is kept as the button's icon, requested at the size of pictureRect(),
 * and paintEvent draws it there between the background colour and the title. The look setters only
 * store a value and ask for a repaint.
 */
#include "SupplyPictureButton.h"

#include <QPainter>
#include <QPainterPath>

#include "ImageNamed.h"
#include "RemoteImage.h"

SupplyPictureButton::SupplyPictureButton(QWidget *parent) : QPushButton(parent) {
  setFlat(true);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

void SupplyPictureButton::setBackgroundNamed(const QString &name) {
  // A download still under way must not land over the named picture.
  RemoteImage::cancel(this);
  backgroundName_ = name;
  const QImage image = ui::Image::named(name, pictureRect().size());
  // An unknown name clears the icon, so no earlier picture stays behind.
  setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
  update();
}

void SupplyPictureButton::setBackgroundURL(const QUrl &url, const QString &placeholder) {
  backgroundName_ = placeholder;
  RemoteImage::setButtonBackground(this, url, ui::Image::named(placeholder, pictureRect().size()));
}

QImage SupplyPictureButton::backgroundImage() const {
  const QIcon i = icon();
  // QIcon may give a smaller pixmap than asked for, as it does not scale pictures up.
  return i.isNull() ? QImage() : i.pixmap(pictureRect().size()).toImage();
}

void SupplyPictureButton::setPictureRect(const QRect &rect) {
  // The picture already loaded is not fetched again at the new size; it is only drawn into the new
  // rectangle.
  pictureRect_ = rect;
  update();
}

void SupplyPictureButton::setBackgroundColor(const QColor &color) {
  background_ = color;
  update();
}

void SupplyPictureButton::setTitleColor(const QColor &color) {
  titleColor_ = color;
  update();
}

void SupplyPictureButton::setCornerRadius(double radius) {
  radius_ = radius;
  update();
}

void SupplyPictureButton::setBorder(double width, const QColor &color) {
  borderWidth_ = width;
  borderColor_ = color;
  update();
}

void SupplyPictureButton::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF r(rect());
  QPainterPath clip;
  clip.addRoundedRect(r, radius_, radius_);
  // Background, picture and pressed shade are all cut to the rounded corners by this clip.
  p.setClipPath(clip);
  if (background_.alpha() > 0) p.fillRect(r, background_);
  const QIcon i = icon();
  if (!i.isNull()) p.drawPixmap(pictureRect(), i.pixmap(pictureRect().size()));
  if (isDown()) p.fillRect(r, QColor(0, 0, 0, 50));  // pressed look
  if (!text().isEmpty()) {
    p.setPen(titleColor_);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
  }
  if (borderWidth_ > 0) {
    p.setClipping(false);
    p.setPen(QPen(borderColor_, borderWidth_));
    p.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so the path moves in by half the width to keep the border
    // inside the button: width 2 and radius 5 draw at inset 1 with radius 4.
    const double half = borderWidth_ / 2;
    p.drawRoundedRect(r.adjusted(half, half, -half, -half), qMax(0.0, radius_ - half), qMax(0.0, radius_ - half));
  }
}
