#pragma once
// Picture resizing before upload or display. Every operation returns a new
// image and leaves its input alone; sizes are points at one pixel per point.
#include <QImage>
#include <QList>
#include <QSizeF>

class UIImageImageScaleSize {
 public:
  // Fills the target with the picture, aspect kept, centred, overflow cut.
  static QImage imageCompressForSizeImage(const QImage &image, const QSizeF &targetSize);
  // Stretches to exactly the size.
  static QImage imageByScaleAndCropingForSize(const QSizeF &size, const QImage &oldImage);
  // The centred square of the picture, cut from its bitmap.
  static QImage cutImage(const QImage &image);
  // The picture clipped to the inset ellipse, with a red 2-point ring.
  static QImage circleImage(const QImage &image, double inset);
  // Two pictures side by side at the first one's size.
  static QImage imageFromImages(const QList<QImage> &images);
};

class UIImageUIImageExt {
 public:
  // Same fill-and-cut as imageCompressForSizeImage, on `image`.
  static QImage imageByScalingAndCroppingForSize(const QImage &image, const QSizeF &targetSize);
};
