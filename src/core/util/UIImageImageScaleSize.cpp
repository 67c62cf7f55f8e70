/*
 * Draws pictures onto new bitmaps in several ways: fill and cut, stretch, centred square, ringed
 * ellipse and side by side. Most operations start from canvas(), which gives a transparent bitmap
 * or a null image for an unusable size, and then paint the source into a computed rectangle.
 * cutImage copies pixels directly instead.
 */
#include "UIImageImageScaleSize.h"
#include "Log.h"
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
QImage canvas(const QSizeF &size) {
  const int w = static_cast<int>(std::round(size.width()));
  const int h = static_cast<int>(std::round(size.height()));
  // Sizes are rounded first, so a width of 0.4 becomes 0 and gives a null image, while 99.5
  // becomes 100.
  if (w <= 0 || h <= 0) return QImage();
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so areas left unpainted would show garbage without
  // this.
  out.fill(Qt::transparent);
  return out;
}
}  // namespace

QImage UIImageImageScaleSize::imageCompressForSizeImage(const QImage &image, const QSizeF &target) {
  QImage out = canvas(target);
  if (out.isNull()) {
    Log::line(QStringLiteral("scale image file"));
    return QImage();
  }
  // A null source gives a blank canvas of the target size, not a null image.
  if (image.isNull()) return out;
  const double w = image.width(), h = image.height();
  const double W = target.width(), H = target.height();
  QRectF dest(0, 0, W, H);
  if (!(w == W && h == H)) {
    const double fw = W / w, fh = H / h;
    // The larger factor covers both sides. A 400x200 picture for a 100x100 target has factors 0.25
    // and 0.5; 0.5 gives 200x100, placed at x = -50, so 50 pixels fall off the left and right.
    const double f = fw > fh ? fw : fh;
    dest.setSize({w * f, h * f});
    if (fw > fh) dest.moveTopLeft({0, (H - h * f) * 0.5});
    else if (fw < fh) dest.moveTopLeft({(W - w * f) * 0.5, 0});
  }
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(dest, image);
  return out;
}

QImage UIImageImageScaleSize::imageByScaleAndCropingForSize(const QSizeF &size, const QImage &oldImage) {
  QImage out = canvas(size);
  if (out.isNull() || oldImage.isNull()) return out;
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(QPointF(0, 0), size), oldImage);
  return out;
}

QImage UIImageImageScaleSize::cutImage(const QImage &image) {
  if (image.isNull()) return QImage();
  const int w = image.width(), h = image.height();
  const double ratio = static_cast<double>(w) / h;
  // A 300x200 picture gives the 200x200 square starting at x = 50; a portrait one is trimmed at
  // top and bottom.
  const QRect square = ratio < 1 ? QRect(0, (h - w) / 2, w, w) : QRect((w - h) / 2, 0, h, h);
  return image.copy(square);
}

QImage UIImageImageScaleSize::circleImage(const QImage &image, double inset) {
  QImage out = canvas(image.size());
  if (out.isNull()) return out;
  const QRectF rect = QRectF(QPointF(0, 0), QSizeF(image.size())).adjusted(inset, inset, -inset, -inset);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addEllipse(rect);
  p.setClipPath(clip);
  p.drawImage(rect, image);
  // The ring's pen straddles the ellipse, so its outer half would be cut off if the clip stayed
  // on.
  p.setClipping(false);
  p.setPen(QPen(Qt::red, 2));
  p.drawEllipse(rect);
  return out;
}

QImage UIImageImageScaleSize::imageFromImages(const QList<QImage> &images) {
  // Images after the second are ignored, and the second is stretched to the first one's size.
  if (images.size() < 2 || images[0].isNull()) return QImage();
  const QSize s = images[0].size();
  QImage out = canvas(QSizeF(2.0 * s.width(), s.height()));
  QPainter p(&out);
  p.drawImage(QRect(QPoint(0, 0), s), images[0]);
  p.drawImage(QRect(QPoint(s.width(), 0), s), images[1]);
  return out;
}

QImage UIImageUIImageExt::imageByScalingAndCroppingForSize(const QImage &image, const QSizeF &targetSize) {
  QImage out = UIImageImageScaleSize::imageCompressForSizeImage(image, targetSize);
  if (out.isNull()) Log::line(QStringLiteral("could not scale image"));
  return out;
}
