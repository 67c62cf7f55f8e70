/*
 * Lists the photos and videos of one folder as an album, and the folders of a library as albums.
 * assets() does the work, so the count and the poster image follow the current filter and read the
 * folder again on each call.
 */
#include "AssetsGroup.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

AssetsGroup::AssetsGroup(const QString &folder, const QString &name) : folder_(folder), name_(name) {}

QList<Asset> AssetsGroup::assets() const {
  QList<Asset> out;
  const QFileInfoList files = QDir(folder_).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
  for (const QFileInfo &f : files) {
    const bool photo = Asset::isPhotoFile(f.fileName());
    const bool video = !photo && Asset::isVideoFile(f.fileName());
    if (!photo && !video) continue;
    // The filter narrows what the suffix check let through; files of other kinds were dropped
    // before it.
    if ((filter_ == Filter::AllPhotos && !photo) || (filter_ == Filter::AllVideos && !video)) continue;
    out << Asset(f.absoluteFilePath(), photo ? Asset::Type::Photo : Asset::Type::Video, f.lastModified());
  }
  std::stable_sort(out.begin(), out.end(), [](const Asset &a, const Asset &b) {
    // Files with the same time fall back to their path, so the order stays the same from one read
    // to the next.
    if (a.modified() != b.modified()) return a.modified() < b.modified();
    return a.path() < b.path();
  });
  return out;
}

QImage AssetsGroup::posterImage(const QSize &size) const {
  const QList<Asset> list = assets();
  // Album order ends with the newest asset, hence last().
  return list.isEmpty() ? QImage() : list.last().thumbnail(size);
}

QList<std::shared_ptr<AssetsGroup>> AssetsGroup::albumsInLibrary(const QString &root) {
  QList<std::shared_ptr<AssetsGroup>> albums;
  // A missing library gives no albums at all, not even the Camera Roll.
  if (root.isEmpty() || !QFileInfo(root).isDir()) return albums;
  albums << std::make_shared<AssetsGroup>(root, QString::fromLatin1(kCameraRollName));
  const QFileInfoList dirs = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);
  for (const QFileInfo &d : dirs) albums << std::make_shared<AssetsGroup>(d.absoluteFilePath(), d.fileName());
  return albums;
}
