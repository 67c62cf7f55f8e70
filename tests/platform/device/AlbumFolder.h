#pragma once
// A temporary picture library: generated pictures with chosen file times,
// so album order is known.
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

class AlbumFolder {
 public:
  // Writes a w x h picture named `name` into `sub` (the root when empty),
  // with a file time `ageOrder` seconds after a fixed start.
  QString addPicture(const QString &name, int ageOrder, const QString &sub = QString(), QSize size = QSize(400, 300),
                     QColor colour = QColor()) {
    const QString folder = sub.isEmpty() ? dir.path() : dir.path() + "/" + sub;
    QDir().mkpath(folder);
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour.isValid() ? colour : QColor::fromHsv((ageOrder * 37) % 360, 160, 220));
    const QString path = folder + "/" + name;
    img.save(path);
    touch(path, ageOrder);
    return path;
  }
  QString addFile(const QString &name, const QByteArray &bytes, int ageOrder, const QString &sub = QString()) {
    const QString folder = sub.isEmpty() ? dir.path() : dir.path() + "/" + sub;
    QDir().mkpath(folder);
    const QString path = folder + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    touch(path, ageOrder);
    return path;
  }
  QString path() const { return dir.path(); }

 private:
  static void touch(const QString &path, int ageOrder) {
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.setFileTime(QDateTime::fromSecsSinceEpoch(1600000000LL + ageOrder), QFileDevice::FileModificationTime);
  }
  QTemporaryDir dir;
};
