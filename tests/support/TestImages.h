#pragma once
// Pictures for tests: PNG bytes for a test host to serve, and the app's own
// pictures looked up by name from the source tree.
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QByteArray>
#include <QImage>
#include <string>
#include "TestSupport.h"

namespace TestImages {

// The PNG file of an image, as a picture host or an upload would carry it.
inline QByteArray pngOf(const QImage &image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A PNG of one colour, as a picture host would send it.
inline std::string pngBytes(const QColor &color, QSize size = {6, 6}) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  return pngOf(image).toStdString();
}

// Base64 in lines of 64 joined by CRLF, the way the phone sends a picture field.
inline QByteArray base64Lines(const QByteArray &bytes) {
  const QByteArray b64 = bytes.toBase64();
  QByteArray out;
  for (int i = 0; i < b64.size(); i += 64) {
    if (i) out += "\r\n";
    out += b64.mid(i, 64);
  }
  return out;
}

// Points the "images:" search path at the source tree's resources/images.
inline void useSourceImages() {
  QDir::setSearchPaths(QStringLiteral("images"), {TestSupport::sourceRoot() + QStringLiteral("/resources/images")});
}

}  // namespace TestImages
