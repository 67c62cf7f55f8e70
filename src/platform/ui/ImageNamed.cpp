/*
 * Finds a picture by name, decodes or draws it at the asked size and keeps the result in a
 * process-wide cache. named() answers from the cache when it can; otherwise it goes through
 * candidates() in order and takes the first file that render() turns into a picture. The app's
 * resources are registered before that lookup, as their paths would not resolve otherwise.
 */
#include "ImageNamed.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <mutex>

// Outside any namespace, as the resource initialiser requires.
static void registerAppResources() { Q_INIT_RESOURCE(resources); }

namespace ui {

namespace {

QHash<QString, QImage> &cache() {
  static QHash<QString, QImage> images;
  return images;
}

QStringList candidates(const QString &name) {
  QStringList files;
  const bool hasExtension = name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ||
                            name.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
  const QStringList names = hasExtension ? QStringList{name}
                                         : QStringList{name + QLatin1String(".svg"), name + QLatin1String(".png")};
  // Both suffixes are tried in the resources first, so a PNG there wins over an SVG on the search
  // path.
  for (const QString &n : names) files << QStringLiteral(":/images/") + n;
  for (const QString &n : names) files << QStringLiteral("images:") + n;
  return files;
}

QImage render(const QString &file, const QSize &size) {
  if (!file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
    QImage image(file);
    if (!image.isNull() && size.isValid() && image.size() != size)
      image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
  }
  QSvgRenderer renderer(file);
  if (!renderer.isValid()) return {};
  const QSize target = size.isValid() ? size : renderer.defaultSize();
  if (target.isEmpty()) return {};
  QImage image(target, QImage::Format_ARGB32_Premultiplied);
  // A new QImage's pixels are uninitialised, so areas the SVG leaves bare would show garbage.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

}  // namespace

void Image::initResources() {
  // The pictures live in a static library: register them before first use.
  static std::once_flag once;
  std::call_once(once, registerAppResources);
}

QImage Image::named(const QString &name, const QSize &size) {
  if (name.isEmpty()) return {};
  initResources();
  // No size gives -1x-1, as in "moren@-1x-1", so the natural size has its own entry.
  const QString key = name + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') +
                      QString::number(size.height());
  auto it = cache().constFind(key);
  if (it != cache().constEnd()) return *it;
  QImage image;
  for (const QString &file : candidates(name)) {
    if (!QFile::exists(file)) continue;
    image = render(file, size);
    if (!image.isNull()) break;
  }
  // Missing names are not cached, so a search path added later still counts.
  if (!image.isNull()) cache().insert(key, image);
  return image;
}

// Pictures already handed out stay valid, as QImage shares its data by reference count.
void Image::clearCache() { cache().clear(); }

}  // namespace ui
