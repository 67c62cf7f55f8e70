#pragma once
// Pictures of the app by resource name ("moren", "morenqun" ...), looked up
// as ":/images/<name>.svg" or ".png" in the app's resources, then under the
// "images:" search path (set by tests that run without the app's resources).
#include <QImage>
#include <QSize>
#include <QString>

namespace ui {

class Image {
 public:
  // A null image when there is no such picture. A name that already ends in
  // ".png" or ".svg" is looked up as given. SVGs are drawn at `size`, or at
  // their own size when none is given. Results are cached by name and size.
  static QImage named(const QString &name, const QSize &size = QSize());
  static void clearCache();
  // Registers the app's compiled-in pictures (":/images/…"); named() calls it.
  static void initResources();

 private:
  Image() = delete;
};

}  // namespace ui
