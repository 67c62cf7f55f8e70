#pragma once
// Pictures for tests: PNG bytes for a test host to serve, and the app's own
// pictures looked up by name from the source tree.
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <string>

namespace TestImages {

// A PNG of one colour, as a picture host would send it.
inline std::string pngBytes(const QColor &color, QSize size = {6, 6}) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// Points the "images:" search path at the source tree's resources/images.
inline void useSourceImages() {
  const QString here = QFileInfo(QStringLiteral(__FILE__)).absolutePath();
  QDir::setSearchPaths(QStringLiteral("images"), {QDir::cleanPath(here + QStringLiteral("/../../resources/images"))});
}

}  // namespace TestImages
