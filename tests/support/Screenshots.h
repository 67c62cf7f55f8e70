#pragma once
// Reading what a rendered screen shows, and keeping the picture for review
// when UI_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>
#include <QImage>
#include <QRect>
#include <QString>

namespace Screenshots {

// Saves img as name in UI_SCREENSHOT_DIR; does nothing when it is not set.
inline void keep(const QImage &img, const QString &name) {
  const QByteArray dir = qgetenv("UI_SCREENSHOT_DIR");
  if (!dir.isEmpty()) EXPECT_TRUE(img.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name));
}

// Pixels inside rect that differ from base.
inline int inkInside(const QImage &img, const QRect &rect, QRgb base) {
  int n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) n += img.pixel(x, y) != base;
  return n;
}

// Pixels inside rect that differ from the colour at its top-left corner.
inline int inkInside(const QImage &img, const QRect &rect) { return inkInside(img, rect, img.pixel(rect.topLeft())); }

}  // namespace Screenshots
