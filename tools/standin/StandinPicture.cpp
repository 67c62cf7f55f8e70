#include "StandinPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>

namespace StandinPicture {

Outcome decode(const QByteArray &bytes, const char *format, QImage *out, const Bounds &bounds) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return Outcome::NotAPicture;
  QImageReader reader(&buffer, format ? QByteArray(format) : QByteArray());
  reader.setDecideFormatFromContent(format == nullptr);
  reader.setAllocationLimit(kMaxDecodedMegabytes);
  if (!reader.canRead()) return Outcome::NotAPicture;
  // A picture that does not say its size up front cannot be bounded.
  const QSize declared = reader.size();
  if (!declared.isValid() || declared.isEmpty()) return Outcome::NotAPicture;
  const int longSide = std::max(declared.width(), declared.height());
  const int shortSide = std::min(declared.width(), declared.height());
  if (longSide > bounds.longSide || shortSide > bounds.shortSide || qint64(longSide) * shortSide > bounds.area)
    return Outcome::TooLarge;
  // What the decoder will allocate, rows in whole 32-bit words as QImage
  // keeps them; at least 4 bytes a pixel, as a decoder may widen what the
  // header says (a palette with transparency).
  const QImage::Format kept = reader.imageFormat();
  const int depth = std::max(kept == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(kept).bitsPerPixel(), 32);
  const qint64 row = ((qint64(declared.width()) * depth + 31) >> 5) << 2;
  if (row * declared.height() > (qint64(kMaxDecodedMegabytes) << 20)) return Outcome::TooLarge;
  QImage image;
  if (!reader.read(&image) || image.isNull()) return Outcome::NotAPicture;
  *out = image;
  return Outcome::Ok;
}

QByteArray squareJpeg(const QColor &color, int side) {
  QImage img(side, side, QImage::Format_RGB32);
  img.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "JPG", 90);
  return bytes;
}

}  // namespace StandinPicture
