/*
 * Turns a picture file into a cropped thumbnail or a screen-sized image, and tells photos from
 * videos by file suffix. Thumbnails go through one process-wide cache, while fullScreenImage
 * decodes the file anew on each call. No video frame is decoded: a video gets the drawn
 * placeholder as its thumbnail and a null full-screen image.
 */
#include "Asset.h"

#include <QCache>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include "Screen.h"

namespace {
QCache<QString, QImage> &thumbnailCache() {
  // No cost is given on insert, so each image counts as 1 and the limit is 400 thumbnails,
  // whatever their size in bytes.
  static QCache<QString, QImage> cache(400);
  return cache;
}

QImage placeholder(const QSize &size) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(QColor(227, 230, 234));
  QPainter p(&img);
  p.setPen(QPen(QColor(183, 189, 198), 2));
  // The frame is inset by a quarter on each side: 25 pixels for a 100x100 thumbnail.
  p.drawRect(QRect(QPoint(0, 0), size).adjusted(size.width() / 4, size.height() / 4, -size.width() / 4,
                                                 -size.height() / 4));
  return img;
}
}  // namespace

Asset::Asset(const QString &path, Type type, const QDateTime &modified)
    : path_(path), type_(type), modified_(modified) {}

QUrl Asset::url() const { return QUrl::fromLocalFile(path_); }

QString Asset::assetType() const {
  return type_ == Type::Photo ? QStringLiteral("ALAssetTypePhoto") : QStringLiteral("ALAssetTypeVideo");
}

QImage Asset::thumbnail(const QSize &size) const {
  if (size.isEmpty()) return {};
  const QString key = path_ + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x') +
                      QString::number(size.height());
  // Returned by value: the cache owns the entry and may delete it on a later insert.
  if (QImage *hit = thumbnailCache().object(key)) return *hit;
  QImage out;
  if (type_ == Type::Photo) {
    QImageReader reader(path_);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // A 1-bit palette loses its colours when scaled as it is (it comes out
    // black and white): it is decoded whole, a byte a pixel, and scaled then.
    const bool onePalette =
        reader.imageFormat() == QImage::Format_Mono || reader.imageFormat() == QImage::Format_MonoLSB;
    // Decode at the thumbnail size straight away: large photos stay cheap.
    if (!onePalette && full.isValid() && !full.isEmpty())
      reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatioByExpanding));
    QImage img = reader.read();
    if (img.format() == QImage::Format_Mono || img.format() == QImage::Format_MonoLSB)
      img.convertTo(QImage::Format_Indexed8);
    if (!img.isNull()) {
      // For 100x100, a 4000x3000 photo was decoded at 133x100; it keeps that size here and the
      // crop starts at x = (133 - 100) / 2 = 16. This scaling is still needed for pictures decoded
      // whole, and for turned ones, since reader.size() is the size before the orientation is
      // applied.
      img = img.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
      out = img.copy((img.width() - size.width()) / 2, (img.height() - size.height()) / 2, size.width(),
                     size.height());
    }
  }
  if (out.isNull()) out = placeholder(size);
  thumbnailCache().insert(key, new QImage(out));
  return out;
}

QImage Asset::fullScreenImage() const {
  if (type_ != Type::Photo) return {};
  QImageReader reader(path_);
  reader.setAutoTransform(true);
  QImage img = reader.read();
  if (img.isNull()) return {};
  const QSize screen = ui::Screen::size().toSize();
  // One side too long is enough to shrink the picture: 1000x500 on a 320x480 screen becomes
  // 320x160.
  if (img.width() > screen.width() || img.height() > screen.height())
    img = img.scaled(screen, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return img;
}

bool Asset::isPhotoFile(const QString &fileName) {
  static const QStringList kinds = {"jpg", "jpeg", "png", "gif", "bmp", "webp"};
  // suffix() is the part after the last dot, so "a.b.JPG" counts as "jpg".
  return kinds.contains(QFileInfo(fileName).suffix().toLower());
}

bool Asset::isVideoFile(const QString &fileName) {
  static const QStringList kinds = {"mp4", "mov", "m4v", "3gp"};
  return kinds.contains(QFileInfo(fileName).suffix().toLower());
}
